#include "cmd/machine/list.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "cli/wrappers.hpp"
#include "gqlapi/gqlapi.hpp"
#include "gqlapi/page_sink.hpp"
#include "platform/base/progress_line.hpp"
#include "platform/logging/logger.hpp"
#include "platform/text/quote.hpp"
#include "sdk/machine/machine.hpp"

namespace vl::cmd::machine {
namespace {

using sdk::machine::MachinesBatch;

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
std::chrono::milliseconds progress_delay() {
  const char* text = std::getenv("VL_PROGRESS_DELAY_MS");
  if (text == nullptr || *text == '\0') return std::chrono::seconds(1);
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0) return std::chrono::seconds(1);
  return std::chrono::milliseconds(ms);
}

// The most output the listing holds back: gqlapi::kMaxPendingListing, or
// less when VL_PENDING_LIMIT_BYTES says so (tests use it to reach the limit
// without writing gigabytes). It is never raised.
uint64_t pending_limit() {
  const char* text = std::getenv("VL_PENDING_LIMIT_BYTES");
  if (text == nullptr || *text == '\0') return gqlapi::kMaxPendingListing;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(text, &end, 10);
  if (*end != '\0' || *text == '-') return gqlapi::kMaxPendingListing;
  return std::min<uint64_t>(bytes, gqlapi::kMaxPendingListing);
}

// The pages and machines read so far, on standard error while it is a
// terminal. Log entries at info level and below would break into the line,
// so it stays away while they are shown.
class ListingProgress {
 public:
  ListingProgress() : line_(2, progress_delay()), quiet_(logging::Default().enabled(logging::Level::Info)) {}

  void page_read(size_t machines) {
    ++pages_;
    if (quiet_) return;
    line_.update(fmt::format("Listing machines: {} {}, {} {} so far", pages_, pages_ == 1 ? "page" : "pages", machines,
                             machines == 1 ? "machine" : "machines"));
  }
  void done() { line_.clear(); }

 private:
  ProgressLine line_;
  bool quiet_;
  size_t pages_ = 0;
};

// Each page is fetched and handed to the page sink, which prints every
// page's machines as one array once the last page came in.
vl::Status list_machines(cli::Service& svc, gqlapi::Vars vars) {
  const gqlapi::Query operation("machinesBatch");
  gqlapi::PageSink pages(&MachinesBatch::Machines, svc.Output, pending_limit());
  const std::string customer_id = svc.Config.CustomerID;
  TokensSent tokens;
  // Erased when the listing ends, and on an error before its message.
  ListingProgress progress;
  for (;;) {
    VL_TRY(svc.API->Run(operation, &vars, pages));
    progress.page_read(pages.count());
    MachinesBatch& page = pages.page();
    if (!page.ContinuationToken) break;
    VL_TRY(tokens.add(*page.ContinuationToken));
    cli::BatchInput next{customer_id, cli::kBatchLimit, std::move(page.ContinuationToken)};
    vars.Set("input", "BatchInput!", next);
  }
  progress.done();
  return pages.print();
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("machines", "List all machines");
  cmd->Run = cli::WrapHandlerWithArgs(svc, [&svc](gqlapi::Vars vars) { return list_machines(svc, std::move(vars)); });
  return cmd;
}

}  // namespace vl::cmd::machine
