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
  // Placed after the options, in this order.
  std::vector<ManSection> sections;
  // Pages named in SEE ALSO, e.g. "vl-mendora-cli-list-machines".
  std::vector<std::string> see_also;
};

// The page name of a command: its path joined with "-"
// ("vl-mendora-cli-list-machines").
std::string ManPageName(const Command& cmd);

// The commands that get a page of their own: those without subcommands,
// in order of attachment, depth first.
std::vector<const Command*> LeafCommands(const Command& root);

// Section 1 page of `cmd`: NAME, SYNOPSIS (the usage lines), DESCRIPTION
// (long, else short help), ALIASES, COMMANDS (every leaf below it),
// OPTIONS, GLOBAL OPTIONS (types, usage texts and defaults as in the help
// text), then the given sections and SEE ALSO.
std::string RenderManPage(const Command& cmd, const ManPageOptions& options);

// Plain text as roff text lines: backslashes and hyphens escaped, a line
// starting with "." or "'" guarded; blank lines start a new paragraph, other
// line breaks are kept.
std::string roff_text(std::string_view text);

// A tagged paragraph: `tag` in bold, then `text` (plain) below it.
std::string roff_item(std::string_view tag, std::string_view text);

}  // namespace vl::cmdline
