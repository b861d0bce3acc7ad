// The whole command surface, as the tree is built: every command's path,
// help texts and flags, in order of attachment, against the record kept
// beside this test. Help listings, completion and manual pages are all made
// from these; a change of a text, a flag, a required mark or the order
// shows here. After an intended change, run the test with
// VL_RECORD_SURFACE=1 to rewrite the record, and read its diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cmd/root/root.hpp"
#include "platform/cmdline/manpage.hpp"
#include "support/temp_dir.hpp"  // read_file_at

namespace vl::cmd {
namespace {

const char* const kRecord = VL_SOURCE_DIR "/tests/unit/cmd/surface.txt";

// A text on one line: newlines and backslashes escaped.
std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

std::string completion_text(const cmdline::ValueCompletion& completion) {
  using Kind = cmdline::ValueCompletion::Kind;
  std::string out = completion.kind == Kind::Files ? "files" : completion.kind == Kind::Words ? "words" : "any";
  for (const auto& word : completion.words) out += " " + word;
  if (completion.list) out += " (list)";
  return out;
}

void describe_flags(const char* kind, const cmdline::FlagSet& flags, std::string& out) {
  for (const auto& flag : flags.all()) {
    out += std::string("  ") + kind + " --" + flag->Name;
    if (flag->shorthand != 0) out += std::string(" -") + flag->shorthand;
    out += " " + flag->Value->Type() + " default \"" + one_line(flag->def_value) + "\"";
    if (flag->required) out += " required";
    out += " usage \"" + one_line(flag->Usage) + "\"";
    out += " completes " + completion_text(flag->completion) + " / " + completion_text(flag->Value->completion());
    out += "\n";
  }
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

void describe(const cmdline::Command& cmd, std::string& out) {
  out += cmd.command_path() + "\n";
  out += "  short \"" + one_line(cmd.short_help) + "\"\n";
  if (!cmd.long_help.empty()) out += "  long \"" + one_line(cmd.long_help) + "\"\n";
  if (!cmd.use_args.empty()) out += "  args \"" + cmd.use_args + "\"\n";
  for (const auto& alias : cmd.aliases) out += "  alias " + alias + "\n";
  out += std::string("  ") + (cmd.runnable() ? "runs" : "does not run") + "\n";
  if (cmd.silence_usage) out += "  silences usage\n";
  if (cmd.args_are_command_path) out += "  takes a command path\n";
  describe_flags("flag", cmd.flags(), out);
  describe_flags("persistent", cmd.persistent_flags(), out);
}

TEST(CommandSurface, IsTheRecordedOne) {
  StringOutput output;
  // Building the tree touches no file: the home directory shows only in texts.
  root::Tree tree = root::createRootCmd(output, "/home/op");
  std::string surface;
  describe(*tree.root, surface);
  for (const cmdline::Command* cmd : cmdline::all_commands(*tree.root)) describe(*cmd, surface);

  if (std::getenv("VL_RECORD_SURFACE") != nullptr) {
    std::ofstream(kRecord, std::ios::binary | std::ios::trunc) << surface;
  }
  const std::vector<std::string> got = lines(surface);
  const std::vector<std::string> recorded = lines(testing::read_file_at(kRecord));
  for (size_t i = 0; i < std::max(got.size(), recorded.size()); ++i) {
    const std::string line = i < got.size() ? got[i] : "(end)";
    const std::string want = i < recorded.size() ? recorded[i] : "(end)";
    ASSERT_EQ(line, want) << "first difference at line " << i + 1 << " of " << kRecord;
  }
}

}  // namespace
}  // namespace vl::cmd
