#pragma once
// The program's manual pages and bash completion script, made at build time
// from the command tree itself, so they say what --help and bash_completion
// say.

#include <string>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::docs {

struct DocFile {
  std::string name;  // file name, e.g. "vl-mendora-cli-list-machines.1"
  std::string text;
};

// The data directory of the package, where its pages are installed.
inline constexpr const char* kPackageDataDir = "/usr/share";

// One page for the program (settings, environment, files, exit status) and
// one per command below it, groups included; `date` goes into the page
// footers. The pages name the files installed with them (sample payloads,
// completion scripts) below `data_dir`, the share directory of the prefix
// they are installed under.
std::vector<DocFile> man_pages(const std::string& date, const std::string& data_dir = kPackageDataDir);

// The script that `bash_completion` prints.
std::string completion_script();

// The bash completion file that is installed: the script that
// `bash_completion` prints, and after it the completion of ids that the
// service lists, asked of the program.
std::string installed_bash_script();

// The completion for zsh, as a completion function file.
std::string zsh_completion_script();

// The completion for fish, as a file of its vendor_completions.d.
std::string fish_completion_script();

// Where write_docs puts the fish file: fish/vl-mendora-cli.fish beside the
// folder of the pages.
std::string fish_file_beside(const std::string& man_dir);

// Writes the pages into `man_dir` (created if missing), the installed bash
// completion file to `completion_file`, the zsh one to `zsh_file` and the
// fish one beside the pages (fish_file_beside).
vl::Status write_docs(const std::string& man_dir, const std::string& completion_file, const std::string& zsh_file,
                      const std::string& date, const std::string& data_dir = kPackageDataDir);

}  // namespace vl::docs
