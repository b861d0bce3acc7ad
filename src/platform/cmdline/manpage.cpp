#include "platform/cmdline/manpage.hpp"

#include <algorithm>

#include "platform/cmdline/command.hpp"
#include "platform/cmdline/usage.hpp"
#include "platform/text/strings.hpp"

namespace vl::cmdline {
namespace {

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// Escapes text inside a roff line; hyphens become minus signs so that flags
// and names can be copied from the rendered page.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// `text` escaped between `open` and `close`. (Appended rather than added:
// GCC 12 at -O3 misreads the length in "literal" + std::string and warns.)
std::string enclosed(std::string_view open, std::string_view text, std::string_view close) {
  std::string out(open);
  out += escape(text);
  out += close;
  return out;
}

std::string bold(std::string_view text) { return enclosed("\\fB", text, "\\fR"); }
std::string italic(std::string_view text) { return enclosed("\\fI", text, "\\fR"); }

std::string quoted_arg(std::string_view text) { return enclosed("\"", text, "\""); }

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  return text;
}

std::string flag_heading(const Flag& flag) {
  std::string out;
  if (flag.shorthand != 0) out += bold(std::string("-") + flag.shorthand) + ", ";
  out += bold("--" + flag.Name);
  if (!flag.is_bool()) {
    out += ' ';
    out += italic(flag.Value->Type());
  }
  if (flag.required) out += " (required)";
  return out;
}

std::string flags_section(const char* title, std::vector<Flag*> flags) {
  if (flags.empty()) return "";
  std::stable_sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  std::string out = std::string(".SH ") + title + "\n";
  for (const Flag* flag : flags) {
    out += ".TP\n" + flag_heading(*flag) + "\n" + roff_text(flag->Usage + default_suffix(*flag));
  }
  return out;
}

std::string synopsis(const Command& cmd) {
  const std::string path = cmd.command_path();
  std::string out = ".SH SYNOPSIS\n";
  bool first = true;
  for (const auto& line : usage_lines(cmd)) {
    if (!first) out += ".br\n";
    first = false;
    out += ".B " + escape(path) + "\n" + escape(line.substr(path.size() + 1)) + "\n";
  }
  return out;
}

std::string man_commands_section(const Command& cmd) {
  if (!cmd.has_sub_commands()) return "";
  std::string out = ".SH COMMANDS\n";
  for (const Command* member : all_commands(cmd)) {
    out += ".TP\n" + bold(member->command_path()) + "\n" + roff_text(member->short_help);
    out += ".br\nSee " + bold(man_page_name(*member)) + "(1).\n";
  }
  return out;
}

std::string see_also(const std::vector<std::string>& pages) {
  if (pages.empty()) return "";
  std::string out = ".SH SEE ALSO\n";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    out += ".BR " + escape(pages[i]) + " (1)" + (i + 1 < pages.size() ? ",\n" : "\n");
  }
  return out;
}

void add_leaves(const Command& cmd, std::vector<const Command*>& out) {
  if (!cmd.has_sub_commands()) {
    out.push_back(&cmd);
    return;
  }
  for (const auto& child : cmd.commands()) add_leaves(*child, out);
}

void add_all(const Command& cmd, std::vector<const Command*>& out) {
  out.push_back(&cmd);
  for (const auto& child : cmd.commands()) add_all(*child, out);
}

}  // namespace

std::vector<const Command*> all_commands(const Command& root) {
  std::vector<const Command*> out;
  for (const auto& child : root.commands()) add_all(*child, out);
  return out;
}

std::string man_page_name(const Command& cmd) {
  std::string name = cmd.command_path();
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

std::vector<const Command*> leaf_commands(const Command& root) {
  std::vector<const Command*> out;
  for (const auto& child : root.commands()) add_leaves(*child, out);
  return out;
}

std::string roff_text(std::string_view text) {
  std::string out;
  bool in_paragraph = false;
  bool pending_break = false;
  std::size_t start = 0;
  const std::string body = text::trim_right(text);
  const std::string_view all(body);
  while (start <= all.size() && !all.empty()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    if (is_blank(line)) {
      pending_break = in_paragraph;
      in_paragraph = false;
    } else {
      if (pending_break) out += ".PP\n";
      if (in_paragraph) out += ".br\n";
      std::string escaped = escape(text::trim_right(line));
      if (escaped.front() == '.' || escaped.front() == '\'') escaped.insert(0, "\\&");
      out += escaped + "\n";
      in_paragraph = true;
      pending_break = false;
    }
    start = end + 1;
  }
  return out;
}

std::string roff_item(std::string_view tag, std::string_view text) {
  return ".TP\n" + bold(tag) + "\n" + roff_text(text);
}

std::string roff_example(std::string_view intro, std::string_view command_line, std::string_view output) {
  std::string out = intro.empty() ? "" : ".PP\n" + roff_text(intro);
  out += ".PP\n.RS 4\n.nf\n";
  auto line = [&out](std::string_view text) {
    std::string escaped = escape(text);
    if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped.insert(0, "\\&");
    out += escaped + "\n";
  };
  line("$ " + std::string(command_line));
  // Blank lines at the end are output too; only the last line break goes.
  const std::string_view body = output.ends_with('\n') ? output.substr(0, output.size() - 1) : output;
  std::size_t start = 0;
  while (!body.empty() && start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    line(body.substr(start, end - start));
    start = end + 1;
  }
  return out + ".fi\n.RE\n";
}

std::string render_man_page(const Command& cmd, const ManPageOptions& options) {
  const std::string name = man_page_name(cmd);
  std::string out = ".\\\" Generated from the program's command tree; do not edit.\n";
  out += ".TH " + quoted_arg(upper(name)) + " 1 " + quoted_arg(options.date) + " " + quoted_arg(options.source) + " " +
         quoted_arg(options.manual) + "\n";
  // Flags, paths and page names read better unhyphenated and unjustified.
  out += ".nh\n.ad l\n";
  out += ".SH NAME\n" + escape(name) + " \\- " + escape(text::trim_right(cmd.short_help)) + "\n";
  out += synopsis(cmd);
  out += ".SH DESCRIPTION\n" + roff_text(cmd.long_help.empty() ? cmd.short_help : cmd.long_help);
  if (!options.description.empty()) out += ".PP\n" + options.description;
  if (!cmd.aliases.empty()) {
    std::string line = cmd.Name;
    for (const auto& alias : cmd.aliases) line += ", " + alias;
    out += ".SH ALIASES\n" + escape(line) + "\n";
  }
  out += man_commands_section(cmd);
  out += flags_section("OPTIONS", cmd.local_flags());
  out += flags_section("GLOBAL OPTIONS", cmd.inherited_flags());
  for (const auto& section : options.sections) out += ".SH " + quoted_arg(upper(section.title)) + "\n" + section.roff;
  out += see_also(options.see_also);
  return out;
}

}  // namespace vl::cmdline
