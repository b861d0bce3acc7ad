#include <gtest/gtest.h>

#include "fuzz/json_fuzz.hpp"

namespace vl::fuzz {
namespace {

// Mutated documents give a value or an error, never a crash, and every
// value read survives writing and reading back; text the transcoder takes
// comes out as a read and a write give, and records read straight from the
// text hold what reading the parsed text gives.
TEST(JsonFuzz, MutatedDocumentsNeverCrashAndRoundTrip) {
  FuzzFindings f = run_json_fuzz(20240601, 500);
  for (const auto& p : f.problems) ADD_FAILURE() << p;
  // The mutations must leave enough valid input to exercise the round trips.
  EXPECT_GT(f.parsed, f.runs / 10);
  EXPECT_GT(f.decoded, f.runs / 20);
  EXPECT_GT(f.transcoded, f.runs / 200);  // beyond the plain seeds alone
  EXPECT_GT(f.text_read, f.transcoded);   // unknown members and any order too
}

}  // namespace
}  // namespace vl::fuzz
