#include "cmd/machine/machine.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "errors/error.hpp"
#include "gqlapi/gqlapi.hpp"
#include "gqlapi/operation.hpp"
#include "graphql/answer.hpp"
#include "helpers/cmdhelper/cmdhelper.hpp"
#include "platform/base/ordered_worker.hpp"
#include "platform/base/progress_line.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/transcode.hpp"
#include "platform/json/writer.hpp"
#include "platform/logging/logger.hpp"
#include "platform/text/quote.hpp"
#include "sdk/machine/machine.hpp"

namespace vl::cmd::machine {
namespace {

using sdk::machine::Machine;
using sdk::machine::MachinesBatch;

constexpr int kIndent = 4;
// Of a plain page, the fetching thread writes the first machines and the
// encoding thread the others, while it also moves the text to the pending
// output: with this share the two threads take about as long.
constexpr size_t kFetcherShare = static_cast<size_t>(cmdhelper::kBatchLimit) * 7 / 20;

// One page on its way to the pending output.
struct PageOut {
  // A plain answer: its first machines, already written, and, when there
  // are more, the answer without them, from which the encoder writes the rest.
  bool streamed = false;
  std::string text;
  std::string rest;
  // Another answer: its records, which the encoder writes. A streamed page
  // carries spare records back instead.
  json::List<Machine> machines;
  size_t before = 0;   // machines of the earlier pages
  size_t written = 0;  // machines in `text`
};

// A writer going on with the array of all pages; the first machine opens it.
json::Writer pageWriter(std::string& text, size_t before) {
  json::Writer w(text, kIndent);
  if (before == 0) {
    w.begin_array();
  } else {
    w.continue_array(before);
  }
  return w;
}

// Writes the first machines of a plain page (up to `limit`) straight from
// the answer, and reads the page's continuation token. When the page holds
// more, the answer without the machines written is kept in `rest`.
class PageStreamer final : public graphql::DataStreamer {
 public:
  PageStreamer(MachinesBatch& page, std::string& text, size_t before, size_t limit = SIZE_MAX,
               std::string* rest = nullptr)
      : page_(page), text_(text), before_(before), limit_(limit), rest_(rest) {}

  bool take(json::Scanner& data, std::string_view answer) override {
    json::Writer w = pageWriter(text_, before_);
    taken_ = json::transcode_page(MachinesBatch::describe(), data, &page_, w, json::ElementRange{0, limit_}, list_);
    if (!taken_) return false;
    if (list_.count == 0) text_.clear();
    if (rest_ != nullptr) {
      rest_->clear();
      if (list_.after_range != nullptr) keepRest(answer);
    }
    return true;
  }
  void drop() override {
    text_.clear();
    taken_ = false;
  }
  [[nodiscard]] bool taken() const { return taken_; }
  [[nodiscard]] size_t count() const { return list_.count; }
  [[nodiscard]] size_t written() const { return std::min(list_.count, limit_); }

 private:
  // The answer with the machines written cut out: still a whole answer.
  void keepRest(std::string_view answer) {
    const size_t first = static_cast<size_t>(list_.first - answer.data());
    const size_t after = static_cast<size_t>(list_.after_range - answer.data());
    rest_->reserve(answer.size() - (after - first));
    rest_->append(answer.substr(0, first)).append(answer.substr(after));
  }

  MachinesBatch& page_;
  std::string& text_;
  size_t before_;
  size_t limit_;
  std::string* rest_;
  json::PageList list_;
  bool taken_ = false;
};

// Collects every page's machines as the elements of one indented JSON
// array in pending output, which is printed only after the last page.
// Runs on the encoding thread, with its own answer reader.
class PendingList {
 public:
  explicit PendingList(const gqlapi::Operation& operation) : operation_(operation) {}

  vl::Status append(PageOut& page) {
    if (!page.streamed) {
      page.text.clear();
      writeRecords(page.machines, page.text, page.before);
      return spool_.append(page.text);
    }
    VL_TRY(spool_.append(page.text));
    if (page.rest.empty()) return {};
    rest_.clear();
    VL_TRY(writeRest(page));
    return spool_.append(rest_);
  }

  // Prints the array, or null when no page held a machine.
  vl::Status print(vl::Output& out, size_t total) {
    std::string tail = "null";
    if (total > 0) {
      tail.clear();
      json::Writer w(tail, kIndent);
      w.continue_array(total);
      w.end_array();
    }
    tail += '\n';
    VL_TRY(spool_.append(tail));
    if (auto written = spool_.copy_to(out); !written) {
      return fail(errors::WithContext(written.error(), "Failed to pretty-print JSON"));
    }
    return {};
  }

 private:
  static void writeRecords(const json::List<Machine>& machines, std::string& text, size_t before) {
    if (!machines || machines->empty()) return;
    json::Writer w = pageWriter(text, before);
    for (const auto& machine : *machines) json::write(w, machine);
  }

  // The machines the fetching thread left. Should that part of the answer
  // not be plain, it is read the usual way, with the usual errors.
  vl::Status writeRest(PageOut& page) {
    const size_t before = page.before + page.written;
    PageStreamer streamer(scratch_, rest_, before);
    if (gqlapi::StreamAnswer(reader_, operation_, page.rest, streamer)) return {};
    VL_TRY(gqlapi::DecodeAnswer(reader_, operation_, page.rest, json::replacing(scratch_)));
    writeRecords(scratch_.Machines, rest_, before);
    return {};
  }

  const gqlapi::Operation& operation_;
  graphql::AnswerReader reader_;
  MachinesBatch scratch_;
  std::string rest_;
  vl::Spool spool_;
};

// A service that hands back a token it was already sent would have the
// listing ask for pages forever, so a repeated token ends it.
class TokensSent {
 public:
  vl::Status add(const std::string& token) {
    if (!sent_.insert(token).second) {
      return fail(
          fmt::format("the service sent continuation token {} again; the listing would never end", text::quote(token)));
    }
    return {};
  }

 private:
  std::unordered_set<std::string> sent_;
};

// How long a listing runs before it shows its progress: about a second, or
// the milliseconds VL_PROGRESS_DELAY_MS gives (tests use it to see the line
// without waiting).
std::chrono::milliseconds progressDelay() {
  const char* text = std::getenv("VL_PROGRESS_DELAY_MS");
  if (text == nullptr || *text == '\0') return std::chrono::seconds(1);
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0) return std::chrono::seconds(1);
  return std::chrono::milliseconds(ms);
}

// The pages and machines read so far, on standard error while it is a
// terminal. Log entries at info level and below would break into the line,
// so it stays away while they are shown.
class ListingProgress {
 public:
  ListingProgress() : line_(2, progressDelay()), quiet_(logging::Default().Enabled(logging::Level::Info)) {}

  void page_read(size_t machines) {
    ++pages_;
    if (quiet_) return;
    line_.update(
        fmt::format("Listing machines: {} {}, {} machines so far", pages_, pages_ == 1 ? "page" : "pages", machines));
  }
  void done() { line_.clear(); }

 private:
  ProgressLine line_;
  bool quiet_;
  size_t pages_ = 0;
};

// Each page is fetched and, when its answer is plain, its first machines
// are written out here; other answers are read into records. A background
// thread writes the rest and moves the text to the pending output while
// the next page is fetched; one page at most waits. Memory does not grow with the number of
// machines, and nothing is printed unless every page came in.
vl::Status listMachines(cli::Service& svc, gqlapi::Vars vars) {
  const gqlapi::Query operation("machinesBatch");
  PendingList pending(operation);
  OrderedWorker<PageOut> encoder(1, [&pending](PageOut& page) { return pending.append(page); });
  const std::string customerID = svc.Config.CustomerID;
  MachinesBatch page;
  TokensSent tokens;
  size_t total = 0;
  // Erased when the listing ends, and on an error before its message.
  ListingProgress progress;
  for (;;) {
    // A page already handled lends its buffers to the next one: its texts'
    // storage, and its records, which a read replaces in place.
    PageOut out;
    if (auto spare = encoder.take_spare()) out = std::move(*spare);
    page.Machines = std::move(out.machines);
    out.text.clear();
    PageStreamer streamer(page, out.text, total, kFetcherShare, &out.rest);
    VL_TRY(svc.API->Run(operation, &vars, json::replacing(page), nullptr, &streamer));
    out.streamed = streamer.taken();
    out.before = total;
    if (out.streamed) {
      out.written = streamer.written();
      total += streamer.count();
    } else {
      out.rest.clear();
      total += page.Machines ? page.Machines->size() : 0;
    }
    out.machines = std::move(page.Machines);
    progress.page_read(total);
    VL_TRY(encoder.push(std::move(out)));
    if (!page.ContinuationToken) break;
    VL_TRY(tokens.add(*page.ContinuationToken));
    cmdhelper::BatchInput next{customerID, cmdhelper::kBatchLimit, std::move(page.ContinuationToken)};
    vars.Set("input", "BatchInput!", next);
  }
  VL_TRY(encoder.finish());
  progress.done();
  return pending.print(svc.Output, total);
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("machines", "List all machines");
  cmd->Run =
      cmdhelper::WrapHandlerWithArgs(svc, [&svc](gqlapi::Vars vars) { return listMachines(svc, std::move(vars)); });
  return cmd;
}

}  // namespace vl::cmd::machine
