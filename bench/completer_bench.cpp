// The customer-id completer of `configure` over a long list: building the
// map from the fetched customers, and one keystroke's search for words that
// match almost every name, a few, or none.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "cmd/configure/customer_map.hpp"

namespace {

using vl::cmd::configure::CustomerMap;

constexpr int kCustomers = 100000;
constexpr std::size_t kNameBytes = 1024;

std::vector<vl::cmd::customer::Customer> customers() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> letter(0, 25);
  std::uniform_int_distribution<int> word_length(3, 9);
  std::vector<vl::cmd::customer::Customer> list;
  list.reserve(kCustomers);
  for (int i = 0; i < kCustomers; ++i) {
    std::string name = "Customer " + std::to_string(i);
    while (name.size() < kNameBytes) {
      name += ' ';
      const int n = word_length(rng);
      for (int k = 0; k < n; ++k) name += static_cast<char>((k == 0 && (i + n) % 2 == 0 ? 'A' : 'a') + letter(rng));
    }
    name.resize(kNameBytes);
    list.push_back({"c-" + std::to_string(i), std::move(name)});
  }
  return list;
}

const CustomerMap& sample() {
  static const CustomerMap kMap(customers());
  return kMap;
}

void bm_build(benchmark::State& state) {
  const auto list = customers();
  for (auto _ : state) {
    CustomerMap map(list);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(bm_build)->Unit(benchmark::kMillisecond);

// One keystroke: the completer for the line typed so far.
void bm_keystroke(benchmark::State& state, std::string line) {
  const CustomerMap& map = sample();
  const vl::prompt::Document doc(line, line.size());
  std::size_t found = 0;
  for (auto _ : state) {
    // An erased line between two searches (not timed), so none is narrowed
    // from the one before.
    state.PauseTiming();
    // No name holds "#", and no word below contains it.
    auto none = vl::cmd::configure::customerCompleter(map, vl::prompt::Document("#", 1));
    benchmark::DoNotOptimize(none.size());
    state.ResumeTiming();
    auto list = vl::cmd::configure::customerCompleter(map, doc);
    found = list.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(bm_keystroke, empty, std::string(""))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_keystroke, one_letter, std::string("a"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_keystroke, word_of_all, std::string("customer"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_keystroke, a_few, std::string("4242"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_keystroke, no_match, std::string("qzxqzx"))->Unit(benchmark::kMillisecond);

}  // namespace
