#include "cmd/machine/machine.hpp"

#include "errors/error.hpp"
#include "gqlapi/operation.hpp"
#include "helpers/cmdhelper/cmdhelper.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/writer.hpp"
#include "sdk/machine/machine.hpp"

namespace vl::cmd::machine {
namespace {

using sdk::machine::Machine;
using sdk::machine::MachinesBatch;

// Collects the machines of every page as one indented JSON array. Each page
// is encoded as it arrives and dropped, so memory does not grow with the
// number of machines; nothing reaches the output until the last page is in.
class PendingList {
 public:
  PendingList() : writer_(spool_.buffer(), 4) {}

  vl::Status append(const json::List<Machine>& machines) {
    if (!machines || machines->empty()) return {};
    if (!started_) {
      writer_.begin_array();
      started_ = true;
    }
    for (const auto& machine : *machines) json::write(writer_, machine);
    return spool_.settle();
  }

  // Prints the array, or null when no page held a machine.
  vl::Status print(vl::Output& out) {
    if (started_) {
      writer_.end_array();
    } else {
      spool_.buffer() += "null";
    }
    spool_.buffer() += '\n';
    if (auto written = spool_.copy_to(out); !written) {
      return fail(errors::WithContext(written.error(), "Failed to pretty-print JSON"));
    }
    return {};
  }

 private:
  vl::Spool spool_;
  json::Writer writer_;
  bool started_ = false;
};

vl::Status listMachines(cli::Service& svc, gqlapi::Vars vars) {
  const gqlapi::Query operation("machinesBatch");
  PendingList pending;
  const std::string customerID = svc.Config.CustomerID;
  for (;;) {
    MachinesBatch page;
    VL_TRY(svc.API->Run(operation, &vars, page, nullptr));
    VL_TRY(pending.append(page.Machines));
    if (!page.ContinuationToken) return pending.print(svc.Output);
    cmdhelper::BatchInput next{customerID, cmdhelper::kBatchLimit, std::move(page.ContinuationToken)};
    vars.Set("input", "BatchInput!", next);
  }
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("machines", "List all machines");
  cmd->Run = cmdhelper::WrapHandlerWithArgs(svc, [&svc](gqlapi::Vars vars) { return listMachines(svc, std::move(vars)); });
  return cmd;
}

}  // namespace vl::cmd::machine
