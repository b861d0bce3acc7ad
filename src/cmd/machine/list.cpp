#include "cmd/machine/machine.hpp"

#include <string>

#include "errors/error.hpp"
#include "gqlapi/operation.hpp"
#include "helpers/cmdhelper/cmdhelper.hpp"
#include "platform/base/ordered_worker.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/writer.hpp"
#include "sdk/machine/machine.hpp"

namespace vl::cmd::machine {
namespace {

using sdk::machine::Machine;
using sdk::machine::MachinesBatch;

// Encodes every page's machines as the elements of one indented JSON array
// into pending output, which is printed only after the last page came in.
class PendingList {
 public:
  PendingList() : writer_(page_, 4) {}

  vl::Status append(const json::List<Machine>& machines) {
    if (!machines || machines->empty()) return {};
    if (!started_) {
      writer_.begin_array();
      started_ = true;
    }
    for (const auto& machine : *machines) json::write(writer_, machine);
    return flushPage();
  }

  // Prints the array, or null when no page held a machine.
  vl::Status print(vl::Output& out) {
    if (started_) {
      writer_.end_array();
    } else {
      page_ += "null";
    }
    page_ += '\n';
    VL_TRY(flushPage());
    if (auto written = spool_.copy_to(out); !written) {
      return fail(errors::WithContext(written.error(), "Failed to pretty-print JSON"));
    }
    return {};
  }

 private:
  // The page text goes to the spool; its buffer is kept for the next page.
  vl::Status flushPage() {
    VL_TRY(spool_.append(page_));
    page_.clear();
    return {};
  }

  vl::Spool spool_;
  std::string page_;
  json::Writer writer_;
  bool started_ = false;
};

// Each page is decoded here and handed to a background thread that encodes
// it while the next page is fetched; one decoded page at most waits. Memory
// does not grow with the number of machines, and nothing is printed unless
// every page came in.
vl::Status listMachines(cli::Service& svc, gqlapi::Vars vars) {
  const gqlapi::Query operation("machinesBatch");
  PendingList pending;
  OrderedWorker<json::List<Machine>> encoder(
      1, [&pending](json::List<Machine>& machines) { return pending.append(machines); });
  const std::string customerID = svc.Config.CustomerID;
  MachinesBatch page;
  for (;;) {
    // A page already encoded lends its records to the next one: reading
    // replaces them in place, reusing their strings.
    if (auto spare = encoder.take_spare()) page.Machines = std::move(*spare);
    VL_TRY(svc.API->Run(operation, &vars, json::replacing(page), nullptr));
    VL_TRY(encoder.push(std::move(page.Machines)));
    if (!page.ContinuationToken) break;
    cmdhelper::BatchInput next{customerID, cmdhelper::kBatchLimit, std::move(page.ContinuationToken)};
    vars.Set("input", "BatchInput!", next);
  }
  VL_TRY(encoder.finish());
  return pending.print(svc.Output);
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("machines", "List all machines");
  cmd->Run =
      cmdhelper::WrapHandlerWithArgs(svc, [&svc](gqlapi::Vars vars) { return listMachines(svc, std::move(vars)); });
  return cmd;
}

}  // namespace vl::cmd::machine
