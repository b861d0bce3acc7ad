#include "cmd/root/root.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "cmd/apikey/apikey.hpp"
#include "cmd/customer/customer.hpp"
#include "cmd/event/event.hpp"
#include "cmd/configure/configure.hpp"
#include "cmd/hookoutput/hookoutput.hpp"
#include "cmd/machine/machine.hpp"
#include "cmd/notificationgroup/notificationgroup.hpp"
#include "cmd/pipeline/pipeline.hpp"
#include "cmd/plan/plan.hpp"
#include "cmd/updatelog/updatelog.hpp"
#include "config/build_info.hpp"
#include "errors/logging.hpp"
#include "helpers/cmdhelper/group.hpp"

namespace vl::cmd::root {
namespace {

constexpr const char* kRootName = "vl-mendora-cli";

std::unique_ptr<cmdline::Command> verbGroup(const char* name, const char* shortHelp) {
  return cmdhelper::CreateBasicCommand(name, shortHelp);
}

// Attaches the subcommands of the five verb groups in their order of
// attachment, then the groups themselves.
void attachVerbs(cmdline::Command& root, cli::Service& svc) {
  auto get = verbGroup("get", "Retrieve a single item from the API");
  get->AddCommand(event::CmdGet(svc));
  get->AddCommand(hookoutput::CmdGet(svc));
  get->AddCommand(machine::CmdGet(svc));
  get->AddCommand(notificationgroup::CmdGet(svc));
  get->AddCommand(pipeline::CmdGet(svc));
  get->AddCommand(plan::CmdGet(svc));
  get->AddCommand(updatelog::CmdGet(svc));

  auto list = verbGroup("list", "Retrive multiple items from the API");
  list->AddCommand(customer::CmdList(svc));
  list->AddCommand(event::CmdList(svc));
  list->AddCommand(notificationgroup::CmdList(svc));
  list->AddCommand(pipeline::CmdList(svc));
  list->AddCommand(plan::CmdList(svc));
  list->AddCommand(machine::CmdList(svc));

  auto create = verbGroup("create", "Create an item in the API");
  create->AddCommand(apikey::CmdCreate(svc));
  create->AddCommand(machine::CmdCreate(svc));
  create->AddCommand(notificationgroup::CmdCreate(svc));
  create->AddCommand(plan::CmdCreate(svc));
  create->AddCommand(pipeline::CmdCreate(svc));

  auto update = verbGroup("update", "Update an item in the API");
  update->AddCommand(machine::CmdUpdate(svc));
  update->AddCommand(notificationgroup::CmdUpdate(svc));
  update->AddCommand(plan::CmdUpdate(svc));
  update->AddCommand(pipeline::CmdUpdate(svc));

  auto del = verbGroup("delete", "Delete an item from the API");
  del->AddCommand(machine::CmdDelete(svc));
  del->AddCommand(notificationgroup::CmdDelete(svc));
  del->AddCommand(plan::CmdDelete(svc));
  del->AddCommand(pipeline::CmdDelete(svc));
  del->AddCommand(event::CmdDelete(svc));

  root.AddCommand(std::move(create));
  root.AddCommand(std::move(get));
  root.AddCommand(std::move(list));
  root.AddCommand(std::move(update));
  root.AddCommand(std::move(del));
}

}  // namespace

std::unique_ptr<cmdline::Command> bashCompCmd(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("bash_completion", "Generates bash completion for the Mendora CLI");
  cmd->Long = fmt::format(
      "To load completion run\n\n. <({0} bash_completion)\n\nTo configure your bash shell to load completions for "
      "each session add to your bashrc\n\n# ~/.bashrc or ~/.profile\n. <({0} bash_completion)\n",
      kRootName);
  cmd->Run = [&svc](cmdline::Command& self, const std::vector<std::string>&) -> vl::Status {
    const cmdline::Command* top = &self;
    while (top->Parent() != nullptr) top = top->Parent();
    return svc.Output.write(cmdline::GenBashCompletion(*top));
  };
  return cmd;
}

std::unique_ptr<cmdline::Command> versionCmd(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("version", "Show Mendora CLI version");
  cmd->Run = [&svc](cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    return svc.Output.write(std::string(config::Version) + "\n");
  };
  return cmd;
}

Tree createRootCmd(vl::Output& output, const std::string& homeDir) {
  Tree tree;
  tree.svc = cli::NewService(output, homeDir);
  cli::Service& svc = *tree.svc;
  tree.root = std::make_unique<cmdline::Command>(kRootName, "Mendora CLI client");
  tree.root->SilenceUsage = true;
  attachVerbs(*tree.root, svc);
  tree.root->AddCommand(event::CmdEvent(svc));
  tree.root->AddCommand(plan::CmdPlan(svc));
  tree.root->AddCommand(pipeline::CmdPipeline(svc));
  tree.root->AddCommand(customer::CmdCustomer(svc));
  tree.root->AddCommand(configure::CmdConfigure(svc));
  tree.root->AddCommand(bashCompCmd(svc));
  tree.root->AddCommand(versionCmd(svc));
  svc.BindRootCmd(*tree.root);
  return tree;
}

namespace {

// Logs the error that ends the run and gives the failing exit status.
int checkErr(const vl::Status& status) {
  if (status) return 0;
  errors::LogInfoPlain(status.error());
  return 1;
}

}  // namespace

int Execute(int argc, char** argv) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return checkErr(fail("$HOME is not defined"));
  vl::FdOutput out(1);
  vl::FdOutput err(2);
  Tree tree = createRootCmd(out, home);
  std::vector<std::string> args(argv + 1, argv + argc);
  return checkErr(cmdline::Execute(*tree.root, args, out, err));
}

}  // namespace vl::cmd::root
