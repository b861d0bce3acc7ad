// Decoding and re-encoding (4-space indentation) a page of 1,000 machines
// with every member filled, as `list machines` receives and prints them.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

#include "platform/json/answer.hpp"
#include "platform/json/record.hpp"
#include "platform/json/transcode.hpp"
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

// The same page as a service sends it: members in the order they were
// asked for, which is the order the record writes them in.
std::string plain_page_text(int count) {
  simdjson::dom::parser parser;
  vl::sdk::machine::Machine machine;
  auto root = vl::json::parse_answer(parser, vl::sdk::testing::kFullMachineAnswer);
  if (!root || !vl::json::decode(*root, machine)) return {};
  const std::string one = vl::json::encode(machine);
  std::string text = R"({"machines":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += one;
  }
  return text + R"(],"continuation_token":"t"})";
}

void bm_decode_encode_page(benchmark::State& state) {
  const std::string text = page_text(1000);
  simdjson::dom::parser parser;
  std::string out;
  for (auto _ : state) {
    vl::sdk::machine::MachinesBatch page;
    auto root = vl::json::parse_answer(parser, text);
    if (!root || !vl::json::decode(*root, page)) state.SkipWithError("decode failed");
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

// Reads a page each round: into fresh records, or (as `list machines` reads
// its pages) over the records of the last round.
void decode_pages(benchmark::State& state, bool over_last_page) {
  const std::string text = page_text(1000);
  simdjson::dom::parser parser;
  vl::sdk::machine::MachinesBatch last;
  for (auto _ : state) {
    vl::sdk::machine::MachinesBatch fresh;
    const vl::json::Ref target = over_last_page ? vl::json::replacing(last) : vl::json::ref(fresh);
    auto root = vl::json::parse_answer(parser, text);
    if (!root || !vl::json::decode(*root, target)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(target.ptr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
void bm_decode_page(benchmark::State& state) { decode_pages(state, false); }
BENCHMARK(bm_decode_page)->Unit(benchmark::kMillisecond);
void bm_decode_replacing_page(benchmark::State& state) { decode_pages(state, true); }
BENCHMARK(bm_decode_replacing_page)->Unit(benchmark::kMillisecond);

void bm_encode_page(benchmark::State& state) {
  const std::string text = page_text(1000);
  simdjson::dom::parser parser;
  vl::sdk::machine::MachinesBatch page;
  auto root = vl::json::parse_answer(parser, text);
  if (!root || !vl::json::decode(*root, page)) state.SkipWithError("decode failed");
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

// A plain page written straight from its text, as `list machines` writes
// the pages a service sends in the order their members were asked for.
void bm_transcode_page(benchmark::State& state) {
  const std::string text = plain_page_text(1000);
  std::string out;
  for (auto _ : state) {
    vl::sdk::machine::MachinesBatch page;
    out.clear();
    vl::json::Writer w(out, 4);
    w.begin_array();
    vl::json::PageList list;
    vl::json::Scanner in(text);
    if (!vl::json::transcode_page(vl::sdk::machine::MachinesBatch::describe(), in, &page, w, {}, list) ||
        !in.at_end()) {
      state.SkipWithError("not taken as plain");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["out_MB/s"] = benchmark::Counter(
      static_cast<double>(out.size()) * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(bm_transcode_page)->Unit(benchmark::kMillisecond);

}  // namespace
