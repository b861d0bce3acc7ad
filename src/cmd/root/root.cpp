#include "cmd/root/root.hpp"

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.hpp"
#include "cmd/complete/complete.hpp"
#include "config/build_info.hpp"
#include "errors/error.hpp"

namespace vl::cmd::root {
namespace {

constexpr const char* kRootName = "vl-mendora-cli";

}  // namespace

std::unique_ptr<cmdline::Command> bashCompCmd(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("bash_completion", "Generates bash completion for the Mendora CLI");
  cmd->shows_whole_tree = true;
  cmd->long_help = fmt::format(
      "To load completion run\n\n. <({0} bash_completion)\n\nTo configure your bash shell to load completions for "
      "each session add to your bashrc\n\n# ~/.bashrc or ~/.profile\n. <({0} bash_completion)\n",
      kRootName);
  cmd->Run = [&svc](cmdline::Command& self, const std::vector<std::string>&) -> vl::Status {
    const cmdline::Command* top = &self;
    while (top->parent() != nullptr) top = top->parent();
    return svc.Output.write(cmdline::gen_bash_completion(*top));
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

Tree createRootCmd(vl::Output& output, const std::string& home_dir) {
  Tree tree;
  tree.svc = cli::NewService(output, home_dir);
  cli::Service& svc = *tree.svc;
  tree.root = std::make_unique<cmdline::Command>(kRootName, "Mendora CLI client");
  tree.root->silence_usage = true;
  attach_commands(*tree.root, svc);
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
  // The completion scripts' entry point, kept out of the tree so that no
  // help text or listing shows it.
  if (complete::asks_to_complete(argc, argv)) return complete::Execute(argc, argv);
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return checkErr(fail("$HOME is not defined"));
  vl::FdOutput out(1);
  vl::FdOutput err(2);
  // Kept, not destroyed: the process ends right after the run, and tearing
  // the whole command tree down would cost more than building the path the
  // run takes. Nothing in it holds unwritten output; the list only keeps it
  // reachable for the leak checker, and each run has its own tree.
  static auto* kept = new std::vector<Tree*>();  // never destroyed, so still reachable at exit
  Tree* tree = kept->emplace_back(new Tree(createRootCmd(out, home)));
  std::vector<std::string> args(argv + 1, argv + argc);
  return checkErr(cmdline::Execute(*tree->root, args, out, err));
}

}  // namespace vl::cmd::root
