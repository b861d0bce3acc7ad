#pragma once
// Manual pages (roff, man macros) rendered from a command of the tree, so
// the pages say what --help says.

#include <string>
#include <string_view>
#include <vector>

namespace vl::cmdline {

class Command;

// A section the program adds to a page; `roff` is already roff source
// (build it with roff_text and the macros).
struct ManSection {
  std::string title;
  std::string roff;
};

struct ManPageOptions {
  std::string date;    // shown in the page footer, e.g. "2026-12-15"
  std::string source;  // e.g. "vl-mendora-cli v1.2.3"
  std::string manual = "User Commands";
  // Roff paragraphs that follow the help text in DESCRIPTION.
  std::string description;
  // Placed after the options, in this order.
  std::vector<ManSection> sections;
  // Pages named in SEE ALSO, e.g. "vl-mendora-cli-list-machines".
  std::vector<std::string> see_also;
};

// The page name of a command: its path joined with "-"
// ("vl-mendora-cli-list-machines").
std::string man_page_name(const Command& cmd);

// The commands without subcommands, in order of attachment, depth first.
std::vector<const Command*> leaf_commands(const Command& root);

// Every command below the root, groups and leaves, in order of attachment,
// each group before its members.
std::vector<const Command*> all_commands(const Command& root);

// Section 1 page of `cmd`: NAME, SYNOPSIS (the usage lines), DESCRIPTION
// (long, else short help, then the given description), ALIASES, COMMANDS
// (every command below it, groups and their members, each with its page), OPTIONS, GLOBAL OPTIONS (types, usage
// texts and defaults as in the help text; required flags marked), then the
// given sections and SEE ALSO.
std::string render_man_page(const Command& cmd, const ManPageOptions& options);

// Plain text as roff text lines: backslashes and hyphens escaped, a line
// starting with "." or "'" guarded; blank lines start a new paragraph, other
// line breaks are kept.
std::string roff_text(std::string_view text);

// A tagged paragraph: `tag` in bold, then `text` (plain) below it.
std::string roff_item(std::string_view tag, std::string_view text);

// An example: `intro` as a paragraph, then, indented and unfilled, the
// command line after "$ " and the lines it prints (`output`, plain text).
std::string roff_example(std::string_view intro, std::string_view command_line, std::string_view output);

}  // namespace vl::cmdline
