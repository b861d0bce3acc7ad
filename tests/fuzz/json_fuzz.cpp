// Long runs of the JSON fuzzer outside the unit tests:
//   g++ -std=gnu++23 -O1 -g -fsanitize=address,undefined -Isrc -Itests -DFMT_HEADER_ONLY=1 \
//     tests/fuzz/json_fuzz.cpp src/platform/json/*.cpp src/platform/text/*.cpp src/platform/base/*.cpp -o json_fuzz
//   ./json_fuzz [seed] [iterations]
#include "fuzz/json_fuzz.hpp"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  size_t iterations = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
  vl::fuzz::FuzzFindings f = vl::fuzz::run_json_fuzz(seed, iterations);
  std::printf("runs %zu, parsed %zu, answered %zu, decoded %zu, elements %zu, problems %zu\n", f.runs, f.parsed,
              f.answered, f.decoded, f.elements, f.problems.size());
  for (const auto& p : f.problems) std::printf("%s\n", p.c_str());
  return f.problems.empty() ? 0 : 1;
}
