// Every example of the manual pages, run as its page shows it: the command
// line, word for word, in bash against the sandbox, with the built program
// first on PATH and the sample payloads where the pages say they are
// installed replaced by the source tree's. Its standard output must be what
// the page shows, where "..." stands for output left out. No example is left
// out, the completion pages' included.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contract/sandbox_process.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"

namespace vl::contract {
namespace {

namespace fs = std::filesystem;

struct PageExample {
  std::string page;
  std::string command_line;
  std::string output;
};

void PrintTo(const PageExample& e, std::ostream* os) { *os << e.page << ": " << e.command_line; }

// A line of roff source as plain text: the escapes the page generator writes.
std::string unroff(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char next = line[i + 1];
      ++i;
      if (next == '-') out += '-';
      if (next == 'e') out += '\\';
      // "\&" is a zero-width guard: nothing.
      continue;
    }
    out += line[i];
  }
  return out;
}

// Plain popen: the cases are listed while static objects are still being
// made, before the test support's process runner may be used.
std::string decompress(const fs::path& page) {
  std::string out;
  FILE* pipe = ::popen(("/bin/gzip -dc '" + page.string() + "'").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << page;
  return out;
}

fs::path man_dir() { return fs::path(VL_BINARY_DIR) / "docs" / "man1"; }

// The examples of one page: the unfilled blocks of its EXAMPLES section.
std::vector<PageExample> examples_of(const std::string& name, const std::string& roff) {
  std::vector<PageExample> out;
  const auto section = roff.find(".SH \"EXAMPLES\"\n");
  if (section == std::string::npos) return out;
  const auto end = roff.find("\n.SH ", section + 1);
  const auto lines = testing::split_lines(roff.substr(section, end == std::string::npos ? end : end - section));
  PageExample* current = nullptr;
  for (const auto& line : lines) {
    if (line == ".nf") {
      out.push_back({name, "", ""});
      current = &out.back();
    } else if (line == ".fi") {
      current = nullptr;
    } else if (current != nullptr && current->command_line.empty()) {
      const std::string text = unroff(line);
      EXPECT_TRUE(text.starts_with("$ ")) << name << ": an example starts with its command line: " << text;
      current->command_line = text.substr(text.starts_with("$ ") ? 2 : 0);
    } else if (current != nullptr) {
      current->output += unroff(line) + "\n";
    }
  }
  return out;
}

std::vector<std::string> page_names() {
  std::vector<std::string> out;
  if (!fs::is_directory(man_dir())) return out;
  for (const auto& entry : fs::directory_iterator(man_dir())) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The directory of the sample payloads as the program's page names it in
// FILES (below the install prefix the build was configured with), or "".
std::string installed_examples() {
  const std::string roff = decompress(man_dir() / "vl-mendora-cli.1.gz");
  for (const auto& line : testing::split_lines(roff)) {
    // An item's tag, in bold: \fB...\fR.
    if (!line.starts_with("\\fB") || !line.ends_with("\\fR")) continue;
    const std::string text = unroff(std::string_view(line).substr(3, line.size() - 6));
    if (text.starts_with("/") && text.ends_with("/doc/vl-mendora-cli/examples/"))
      return text.substr(0, text.size() - 1);
  }
  return "";
}

std::vector<PageExample> all_examples() {
  std::vector<PageExample> out;
  for (const auto& name : page_names()) {
    for (auto& e : examples_of(name, decompress(man_dir() / name))) out.push_back(std::move(e));
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Whether the lines a page shows (from `i`) stand for the lines printed
// (from `j`): a line "..." for one or more lines left out, a line ending in
// "..." for a line that starts with what comes before it, any other line for
// itself.
bool shows(const std::vector<std::string>& shown, size_t i, const std::vector<std::string>& printed, size_t j) {
  if (i == shown.size()) return j == printed.size();
  const std::string& line = shown[i];
  if (line == "...") {
    for (size_t k = j + 1; k <= printed.size(); ++k) {
      if (shows(shown, i + 1, printed, k)) return true;
    }
    return false;
  }
  if (j == printed.size()) return false;
  const bool same =
      line.ends_with("...") ? printed[j].starts_with(line.substr(0, line.size() - 3)) : line == printed[j];
  return same && shows(shown, i + 1, printed, j + 1);
}

class ManExamplesTest : public ::testing::TestWithParam<PageExample> {
 protected:
  static void SetUpTestSuite() {
    scratch = std::make_unique<testing::TempDir>();
    sandbox = std::make_unique<SandboxProcess>(scratch->path());
  }
  static void TearDownTestSuite() {
    sandbox.reset();
    scratch.reset();
  }

  static std::unique_ptr<testing::TempDir> scratch;
  static std::unique_ptr<SandboxProcess> sandbox;
  testing::TempDir home_;
};

std::unique_ptr<testing::TempDir> ManExamplesTest::scratch;
std::unique_ptr<SandboxProcess> ManExamplesTest::sandbox;

TEST_P(ManExamplesTest, RunsAsThePageShows) {
  const PageExample& e = GetParam();
  ASSERT_FALSE(sandbox->url().empty()) << "no sandbox";
  static const std::string kExamples = installed_examples();
  ASSERT_FALSE(kExamples.empty()) << "vl-mendora-cli(1) names no examples directory in FILES";
  std::string line = e.command_line;
  for (auto at = line.find(kExamples); at != std::string::npos; at = line.find(kExamples)) {
    line.replace(at, kExamples.size(), std::string(VL_SOURCE_DIR) + "/sandbox/examples");
  }
  testing::Env env = testing::base_env(home_.path());
  for (const auto& [k, v] : sandbox->settings()) env[k] = v;
  env["PATH"] = fs::path(testing::cli_path()).parent_path().string() + ":" + testing::kMinimalPath;
  testing::RunOptions opts;
  opts.program = "/bin/bash";
  opts.cwd = home_.path();
  auto r = testing::run_cli({"--norc", "--noprofile", "-o", "pipefail", "-c", line}, env, opts);

  ASSERT_TRUE(r.exited_with(0)) << r.describe() << "\n--- sandbox ---\n" << sandbox->log_text();
  EXPECT_EQ(r.err.find("Error:"), std::string::npos) << r.err;
  EXPECT_TRUE(shows(lines_of(e.output), 0, lines_of(r.out), 0)) << "the page shows:\n"
                                                                << e.output << "the program printed:\n"
                                                                << r.out;
}

std::string page_case_name(const ::testing::TestParamInfo<PageExample>& info) {
  std::string name;
  for (char ch : info.param.page.substr(0, info.param.page.find(".1"))) {
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryPage, ManExamplesTest, ::testing::ValuesIn(all_examples()), page_case_name);

// A page of a command that runs (one without members) shows how.
TEST(ManExamplesCoverage, EveryCommandPageHasAnExample) {
  const auto names = page_names();
  ASSERT_FALSE(names.empty()) << "no pages in " << man_dir() << " (the docs target makes them)";
  for (const auto& name : names) {
    const std::string roff = decompress(man_dir() / name);
    if (roff.find(".SH COMMANDS\n") != std::string::npos) continue;
    EXPECT_FALSE(examples_of(name, roff).empty()) << name << " shows no example";
  }
}

// Every example block of every page is a case above: none is passed over,
// the completion pages' included.
TEST(ManExamplesCoverage, EveryExampleOfEveryPageIsRun) {
  size_t blocks = 0;
  size_t completion_blocks = 0;
  for (const auto& name : page_names()) {
    const std::string roff = decompress(man_dir() / name);
    const auto section = roff.find(".SH \"EXAMPLES\"\n");
    if (section == std::string::npos) continue;
    const auto end = roff.find("\n.SH ", section + 1);
    for (const auto& line :
         testing::split_lines(roff.substr(section, end == std::string::npos ? end : end - section))) {
      if (line != ".nf") continue;
      ++blocks;
      if (name.find("completion") != std::string::npos) ++completion_blocks;
    }
  }
  const auto cases = all_examples();
  EXPECT_EQ(cases.size(), blocks);
  size_t completion_cases = 0;
  for (const auto& e : cases) completion_cases += e.page.find("completion") != std::string::npos ? 1 : 0;
  EXPECT_EQ(completion_cases, completion_blocks);
  EXPECT_GE(completion_cases, 2u) << "the completion page shows how to load the script";
}

}  // namespace
}  // namespace vl::contract
