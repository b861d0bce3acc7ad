// Decoding and re-encoding (4-space indentation) a page of 1,000 machines
// with every member filled, as `list machines` receives and prints them:
// the CPU the one reader and the writer spend on a page, which a service at
// 50 ms per answer hides almost whole (bench/table.py measures that).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/json/codec.hpp"
#include "sdk/machine/machine.hpp"
#include "unit/sdk/machine/machine_fixture.hpp"

namespace {

std::string page_text(int count) {
  std::string text = R"({"machines":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += vl::sdk::testing::kFullMachineAnswer;
  }
  return text + R"(],"continuation_token":"t"})";
}

void bm_decode_encode_page(benchmark::State& state) {
  const std::string text = page_text(1000);
  std::string out;
  for (auto _ : state) {
    vl::sdk::machine::MachinesBatch page;
    if (!vl::json::decode(text, page)) state.SkipWithError("decode failed");
    out.clear();
    vl::json::Writer w(out, 4);
    vl::json::write(w, page.Machines);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["out_MB/s"] = benchmark::Counter(
      static_cast<double>(out.size()) * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(bm_decode_encode_page)->Unit(benchmark::kMillisecond);

void bm_decode_page(benchmark::State& state) {
  const std::string text = page_text(1000);
  for (auto _ : state) {
    vl::sdk::machine::MachinesBatch page;
    if (!vl::json::decode(text, page)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(&page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(bm_decode_page)->Unit(benchmark::kMillisecond);

void bm_encode_page(benchmark::State& state) {
  const std::string text = page_text(1000);
  vl::sdk::machine::MachinesBatch page;
  if (!vl::json::decode(text, page)) state.SkipWithError("decode failed");
  std::string out;
  for (auto _ : state) {
    out.clear();
    vl::json::Writer w(out, 4);
    vl::json::write(w, page.Machines);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(bm_encode_page)->Unit(benchmark::kMillisecond);

}  // namespace
