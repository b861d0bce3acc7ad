/*
 * Prepares a scratch home for bash, zsh and fish, and starts one of them on a pseudo-terminal to
 * type into. install_completion_shells must run first, because the environment from
 * completion_shell_env only points at the directories and start-up files it creates. The prompts
 * in the shell descriptions and those set in the start-up files have to agree, since type_in_shell
 * recognises a ready shell by its prompt.
 */
#include "support/completion_shells.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vl::testing {

namespace fs = std::filesystem;

void PrintTo(const CompletionShell& shell, std::ostream* os) { *os << shell.name; }

const CompletionShell& bash_shell() {
  // Bash is given its start-up file as an argument, whereas zsh and fish find theirs through
  // ZDOTDIR and XDG_CONFIG_HOME.
  static const CompletionShell kBash = {"bash", "/bin/bash", {"--noprofile", "--rcfile", "@HOME@/.bashrc", "-i"}, "$ "};
  return kBash;
}

const CompletionShell& zsh_shell() {
  static const CompletionShell kZsh = {"zsh", "/usr/bin/zsh", {"-i"}, "% "};
  return kZsh;
}

const CompletionShell& fish_shell() {
  static const CompletionShell kFish = {"fish", "/usr/bin/fish", {"-i"}, "> "};
  return kFish;
}

void install_completion_shells(const TempDir& home) {
  const fs::path docs = fs::path(VL_BINARY_DIR) / "docs";
  const fs::path share = home / "share";
  fs::create_directories(share / "bash-completion/completions");
  fs::create_directories(share / "zsh/vendor-completions");
  fs::create_directories(share / "fish/vendor_completions.d");
  // copy_file throws if the target exists, so a home can be prepared only once.
  fs::copy_file(docs / "completion/vl-mendora-cli", share / "bash-completion/completions/vl-mendora-cli");
  fs::copy_file(docs / "zsh/_vl-mendora-cli", share / "zsh/vendor-completions/_vl-mendora-cli");
  fs::copy_file(docs / "fish/vl-mendora-cli.fish", share / "fish/vendor_completions.d/vl-mendora-cli.fish");
  const std::string dir = home.path().string();
  // bash-completion sources the file named after the command.
  home.write_file(".bashrc", "PS1='$ '\nbind 'set bell-style none'\ncd " + dir + "\nsource " + dir +
                                 "/share/bash-completion/completions/vl-mendora-cli\n");
  // zsh expands "%%" in a prompt to a single "%", which gives the "% " that zsh_shell waits for.
  // With -u compinit asks no question about directory ownership, which would block the session,
  // and -D keeps it from writing a dump file.
  home.write_file(".zshrc", "fpath=(" + dir +
                                "/share/zsh/vendor-completions $fpath)\n"
                                "autoload -U compinit && compinit -u -D\nPS1='%% '\nunsetopt beep\ncd " +
                                dir + "\n");
  // fish finds vendor_completions.d below XDG_DATA_DIRS by itself.
  home.write_file("config/fish/config.fish",
                  "set -g fish_greeting\nfunction fish_prompt; echo -n '> '; end\ncd " + dir + "\n");
}

Env completion_shell_env(const fs::path& home) {
  const std::string bin = fs::path(cli_path()).parent_path().string();
  // The built program's directory comes first, so it wins over a program of the same name further
  // along the path.
  return {{"PATH", bin + ":" + kMinimalPath},
          {"TERM", "xterm"},
          {"ZDOTDIR", home.string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"XDG_DATA_DIRS", (home / "share").string()},
          {"XDG_CACHE_HOME", (home / "cache").string()}};
}

void type_in_shell(const CompletionShell& shell, const fs::path& home, const Env& env, const std::string& typed,
                   const ShellCheck& check) {
  std::vector<std::string> args;
  for (const auto& a : shell.args) args.push_back(a == "@HOME@/.bashrc" ? (home / ".bashrc").string() : a);
  PtySession session(shell.program, args, env, 250);
  // A failed ASSERT returns from this function only: nothing is typed, `check` is not called, and
  // the caller carries on.
  ASSERT_TRUE(session.wait_for(shell.prompt, 0, std::chrono::seconds(20))) << shell.name;
  // Taken before sending, so that the echo of `typed` lies within what `check` reads.
  const std::size_t from = session.output().size();
  session.send(typed);
  check(session, from);
}

}  // namespace vl::testing
