#include "cmd/event/event.hpp"

#include "cmd/event/report.hpp"
#include "helpers/cmdhelper/group.hpp"

namespace vl::cmd::event {

std::unique_ptr<cmdline::Command> CmdEvent(cli::Service& svc) {
  auto group = cmdhelper::CreateBasicCommand("event", "Perform an operation on an event or event-related resource");
  group->AddCommand(cmdReportGet(svc));
  group->AddCommand(cmdReportGenerate(svc));
  group->AddCommand(cmdReportSendPdf(svc));
  group->AddCommand(cmdReportSendBundlePdf(svc));
  group->AddCommand(cmdScanReportGet(svc));
  return group;
}

}  // namespace vl::cmd::event
