// An answer is read one list element at a time whatever its form, so
// memory follows the answer's size, not its shape: at most twice the
// answer and 32 MB, for a page of tiny elements and for an answer whose
// "errors" member comes first (which once sent it through a whole-document
// reader, at ten times its size and more).

#include <string>

#include <gtest/gtest.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// `element`, comma-separated, as often as fits in `bytes`, in brackets.
std::string list_of(const std::string& element, size_t bytes) {
  std::string list = "[";
  list.reserve(bytes + element.size() + 2);
  while (list.size() + element.size() + 2 < bytes) {
    if (list.size() > 1) list += ',';
    list += element;
  }
  return list + "]";
}

class AnswerMemoryTest : public CliTest {
 protected:
  testing::RunResult measured(const std::vector<std::string>& words) {
    std::vector<std::string> args{"--api-host", server_.url(), "--api-key", "k", "--customer-id", "c"};
    args.insert(args.end(), words.begin(), words.end());
    testing::RunOptions opts;
    opts.peak_rss = testing::PeakRss::Measure;
    opts.timeout = std::chrono::minutes(3);  // sanitizer builds are slow
    return testing::run_cli(args, env(), opts);
  }
};

// 8 MB of {"X":1}: a million machines, each with only a member the record
// lacks, each read into a machine record of its own.
TEST_F(AnswerMemoryTest, APageOfTinyElementsIsListedWithinTheBound) {
  const std::string page = R"({"data":{"machinesBatch":{"machines":)" + list_of(R"({"X":1})", size_t{8} << 20) + "}}}";
  server_.push(Reply::json(page));
  auto r = measured({"list", "machines"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe().substr(0, 2000);
  const std::string machine = "    {\n        \"access\": {\n            \"ssm_machine_id\": \"\"\n        }\n    }";
  EXPECT_TRUE(r.out.starts_with("[\n" + machine + ",\n" + machine + ",\n")) << r.out.substr(0, 200);
  EXPECT_TRUE(r.out.ends_with(",\n" + machine + "\n]\n"));
  const size_t machines = (page.size() - page.find('[')) / 8;  // each {"X":1} and its comma
  EXPECT_EQ(r.out.size(), 2 + machines * (machine.size() + 2) + 1) << "every machine printed";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const long answer_kb = static_cast<long>(page.size() / 1024);
  EXPECT_LT(r.peak_rss_kb, 2 * answer_kb + 32 * 1024) << "answer of " << answer_kb << " KiB";
#endif
}

// Events of an answer whose "errors" member comes first.
TEST_F(AnswerMemoryTest, AnAnswerWithErrorsFirstIsPrintedWithinTheBound) {
  const std::string event =
      R"({"id":"e-1","customer_id":"c","window_start_time":"2024-05-01T10:00:00Z","machines":[{"id":"m","order":1}],)"
      R"("patching_status":"done","parallel":"2","errors":["a\tb"]})";
  const std::string answer = R"({"errors":[],"data":{"eventsDashboard":)" + list_of(event, size_t{16} << 20) + "}}";
  server_.push(Reply::json(answer));
  auto r = measured({"event", "all", "--start", "s", "--end", "e"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe().substr(0, 2000);
  EXPECT_TRUE(r.out.starts_with("[\n    {\n        \"id\": \"e-1\",")) << r.out.substr(0, 200);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const long answer_kb = static_cast<long>(answer.size() / 1024);
  EXPECT_LT(r.peak_rss_kb, 2 * answer_kb + 32 * 1024) << "answer of " << answer_kb << " KiB";
#endif
}

}  // namespace
}  // namespace vl::e2e
