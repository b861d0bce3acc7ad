#include <gtest/gtest.h>

#include "fuzz/json_fuzz.hpp"

namespace vl::fuzz {
namespace {

// Mutated documents give a value or an error, never a crash, and every
// value read survives writing and reading back; a list read one element at
// a time gives what reading it whole gives, errors included.
TEST(JsonFuzz, MutatedDocumentsNeverCrashAndRoundTrip) {
  FuzzFindings f = run_json_fuzz(20240601, 500);
  for (const auto& p : f.problems) ADD_FAILURE() << p;
  // The mutations must leave enough valid input to exercise the round trips.
  EXPECT_GT(f.parsed, f.runs / 10);
  EXPECT_GT(f.decoded, f.runs / 20);
  EXPECT_GT(f.elements, f.runs / 100);
}

}  // namespace
}  // namespace vl::fuzz
