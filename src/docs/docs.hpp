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

// One page for the program (settings, environment, files, exit status) and
// one per command below it, groups included; `date` goes into the page
// footers.
std::vector<DocFile> man_pages(const std::string& date);

// The script that `bash_completion` prints.
std::string completion_script();

// The same completion for zsh, as a completion function file.
std::string zsh_completion_script();

// Writes the pages into `man_dir` (created if missing), the bash completion
// script to `completion_file` and the zsh one to `zsh_file`.
vl::Status write_docs(const std::string& man_dir, const std::string& completion_file, const std::string& zsh_file,
                      const std::string& date);

}  // namespace vl::docs
