#include "platform/logging/local_time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vl::logging {
namespace {

using std::chrono::seconds;

// 2024-02-29T23:59:59Z: a leap day at the last second, so offsets move the
// local date across day, month and year-internal boundaries.
constexpr std::chrono::sys_seconds kLeapDayEnd{seconds{1709251199}};

TEST(FormatRFC3339, WritesLocalTimeWithOffsetOrZ) {
  const struct {
    long offset;
    std::string want;
  } cases[] = {
      {0, "2024-02-29T23:59:59Z"},           {3600, "2024-03-01T00:59:59+01:00"},
      {-19800, "2024-02-29T18:29:59-05:30"}, {20700, "2024-03-01T05:44:59+05:45"},
      {-43200, "2024-02-29T11:59:59-12:00"}, {30, "2024-03-01T00:00:29+00:00"},  // not UTC, though under a minute off
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rf_c3339({kLeapDayEnd, seconds{c.offset}}), c.want) << c.offset;
  }
  EXPECT_EQ(format_rf_c3339({std::chrono::sys_seconds{seconds{0}}, seconds{0}}), "1970-01-01T00:00:00Z");
}

// Sets TZ for one test and restores it afterwards.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(LocalNow, TakesTheOffsetOfTheLocalZone) {
  {
    ScopedTZ tz("EST5");
    EXPECT_EQ(local_now().utc_offset, seconds{-5 * 3600});
  }
  {
    ScopedTZ tz("UTC0");
    auto now = local_now();
    EXPECT_EQ(now.utc_offset, seconds{0});
    EXPECT_EQ(format_rf_c3339(now).back(), 'Z');
  }
}

}  // namespace
}  // namespace vl::logging
