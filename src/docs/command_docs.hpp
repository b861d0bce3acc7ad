#pragma once
// What the manual pages say beyond the help texts: for each command a few
// sentences on what it is for and examples with what they print. The help
// texts themselves stay as the command tree has them.

#include <string>
#include <string_view>
#include <vector>

namespace vl::docs {

// A command line and what it prints on standard output when run against a
// configured service. In the output a line "..." stands for lines left out
// and a line ending in "..." for a line that starts with the text before.
struct Example {
  std::string intro;
  std::string command_line;
  std::string output;
};

struct CommandDoc {
  std::string path;   // the words below the root: "get machine"; "" for the root
  std::string about;  // plain text, paragraphs separated by blank lines
  std::vector<Example> examples;
};

// The line that ends an output shown only in part.
inline constexpr std::string_view kMore = "...";

// Stands in the texts for the data directory the pages are made for, the
// one they are installed under (share/ of the install prefix).
inline constexpr std::string_view kDataDir = "@DATADIR@";

// Where the sample payloads for --file are installed.
inline constexpr std::string_view kExamplesDir = "@DATADIR@/doc/vl-mendora-cli/examples";

// The documentation of the command at `path`, or null.
const CommandDoc* find_command_doc(std::string_view path);

// Every command's documentation, in no particular order.
const std::vector<CommandDoc>& command_docs();

}  // namespace vl::docs
