// What the manual pages of this build say about the program, checked against
// what the program does.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

// The page as plain text: roff requests dropped but for the headings, which
// become lines "## HEADING", the escapes the generator writes undone, the
// lines of a section joined with blanks.
std::string plain_page(const std::string& name) {
  testing::RunOptions opts;
  opts.program = "/bin/gzip";
  auto r = testing::run_cli({"-dc", (fs::path(VL_BINARY_DIR) / "docs/man1" / (name + ".1.gz")).string()}, {}, opts);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  std::string out;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(at, end - at);
    at = end + 1;
    if (line.starts_with(".")) {
      if (line.starts_with(".SH ")) {
        std::string heading = line.substr(4);
        if (heading.starts_with('"')) heading = heading.substr(1, heading.size() - 2);
        out += "\n## " + heading + "\n";
      }
      continue;
    }
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        out += line[i];
        continue;
      }
      const char next = line[++i];
      if (next == '-') out += '-';
      if (next == 'e') out += '\\';
      if (next == 'f') ++i;  // a font change: \fB, \fR
    }
    out += ' ';
  }
  return out;
}

// The text of one section of a plain page.
std::string section(const std::string& page, const std::string& heading) {
  const auto start = page.find("\n## " + heading + "\n");
  if (start == std::string::npos) return "";
  const auto body = page.find('\n', start + 1) + 1;
  const auto end = page.find("\n## ", body);
  return page.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

class ManualPagesTest : public CliTest {};

// EXIT STATUS tells what event dashboard leaves on standard output when a
// field name matches the pattern but the events lack it, and it does that.
TEST_F(ManualPagesTest, ExitStatusTellsWhatTheDashboardPrintsForAFieldTheEventsLack) {
  const std::string status = section(plain_page("vl-mendora-cli-event-dashboard"), "EXIT STATUS");
  ASSERT_FALSE(status.empty());
  for (const char* part :
       {"with two or more fields nothing is written", "with that field alone its header line has already been written",
        "with no events in the range the name is never used and the command succeeds, printing "
        "the header line"}) {
    EXPECT_NE(status.find(part), std::string::npos) << part << "\n" << status;
  }
  EXPECT_EQ(status.find("a field the events lack or a failed request leave standard output empty"), std::string::npos)
      << status;

  const std::string one_event = R"({"data":{"eventsDashboard":[{"id":"ev-1","customer_id":"c-1"}]}})";
  struct Case {
    std::string fields;
    std::string events;
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {"ID,Nosuchfield", one_event, 1, ""},
      {"Nosuchfield", one_event, 1, "Nosuchfield\n"},
      {"Nosuchfield", R"({"data":{"eventsDashboard":[]}})", 0, "Nosuchfield\n"},
      {"nosuchfield", one_event, 1, ""},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(c.events));
    auto r = run({"--api-host", server.url(), "--api-key", "k", "event", "dashboard", "--start", "2026-11-01T00:00:00Z",
                  "--end", "2026-12-31T23:59:59Z", "--fields", c.fields});
    EXPECT_TRUE(r.exited_with(c.exit_code)) << c.fields << " " << r.describe();
    EXPECT_EQ(r.out, c.out) << c.fields;
  }
}

// The completion page says how each shell loads its completion, naming the
// files where the install puts them.
TEST_F(ManualPagesTest, TheCompletionPageSaysHowBashZshAndFishLoadIt) {
  const std::string description = section(plain_page("vl-mendora-cli-bash_completion"), "DESCRIPTION");
  for (const char* part : {"bash: ", "/bash-completion/completions/vl-mendora-cli", "~/.bashrc",
                           "source <(vl-mendora-cli bash_completion)", "zsh: ",
                           "/zsh/vendor-completions/_vl-mendora-cli", "~/.zshrc", "autoload -Uz compinit && compinit",
                           "fish: ", "/fish/vendor_completions.d/vl-mendora-cli.fish", "~/.config/fish/config.fish"}) {
    EXPECT_NE(description.find(part), std::string::npos) << part << "\n" << description;
  }
}

}  // namespace
}  // namespace vl::e2e
