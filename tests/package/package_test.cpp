// The Debian package, as scripts/package builds it (VL_PACKAGE_DEB names the
// file): unpacked into a scratch root, the program runs from there on its
// own, shows its manual pages and completes in bash; installed with dpkg into
// a scratch root over an older version and removed again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/fake_graphql_server.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::package {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

// An unset variable becomes an empty string, since building a std::string from a null pointer is
// undefined. The fixture's SetUp and the Installed test both assert that the result is not empty
// before they hand it to dpkg.
std::string deb_path() {
  const char* deb = std::getenv("VL_PACKAGE_DEB");
  return deb != nullptr ? deb : "";
}

// An env given by the caller replaces the default map instead of adding to it, so a caller that
// sets other variables has to name PATH again, as the man and dpkg calls below do.
testing::RunResult run_tool(const std::string& program, const std::vector<std::string>& args,
                            const testing::Env& env = testing::Env{{"PATH", testing::kMinimalPath}}) {
  testing::RunOptions opts;
  opts.program = program;
  return testing::run_cli(args, env, opts);
}

// The package unpacked with dpkg -x, as the tests of one case see it.
class Unpacked : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so no test works on a
  // half-unpacked tree. dpkg -x only extracts the files: it runs no maintainer scripts and records
  // nothing in a package database.
  void SetUp() override {
    ASSERT_FALSE(deb_path().empty()) << "VL_PACKAGE_DEB must name the package (scripts/package sets it)";
    auto r = run_tool("/usr/bin/dpkg", {"-x", deb_path(), root_.path().string()});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
  }

  fs::path exe() const { return root_ / "usr/bin/vl-mendora-cli"; }
  fs::path man1() const { return root_ / "usr/share/man/man1"; }
  fs::path completion() const { return root_ / "usr/share/bash-completion/completions/vl-mendora-cli"; }
  fs::path zsh_completion() const { return root_ / "usr/share/zsh/vendor-completions/_vl-mendora-cli"; }

  // Entries of extra are assigned after the base environment, so they win where both name the same
  // variable. Home and working directory are a scratch directory apart from the unpacked tree.
  testing::RunResult run(const std::vector<std::string>& args, const testing::Env& extra = {}) const {
    testing::Env env = testing::base_env(home_.path());
    for (const auto& [k, v] : extra) env[k] = v;
    testing::RunOptions opts;
    opts.program = exe().string();
    opts.cwd = home_.path();
    return testing::run_cli(args, env, opts);
  }

  testing::TempDir root_;
  testing::TempDir home_;
};

TEST_F(Unpacked, HoldsTheProgramCompletionPagesAndDocs) {
  const char* files[] = {
      "usr/bin/vl-mendora-cli",
      "usr/share/bash-completion/completions/vl-mendora-cli",
      "usr/share/man/man1/vl-mendora-cli.1.gz",
      "usr/share/man/man1/vl-mendora-cli-list-machines.1.gz",
      "usr/share/doc/vl-mendora-cli/copyright",
      "usr/share/doc/vl-mendora-cli/changelog.gz",
      "usr/share/zsh/vendor-completions/_vl-mendora-cli",
      "usr/share/fish/vendor_completions.d/vl-mendora-cli.fish",
      "usr/share/man/man1/vl-mendora-cli-event.1.gz",
      "usr/share/doc/vl-mendora-cli/examples/plan.json",
      "usr/share/doc/vl-mendora-cli/examples/machine-update.json",
  };
  for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(root_ / f)) << f;
  // The executable is the whole program: nothing of it lies in usr/lib.
  std::set<std::string> usr;
  for (const auto& entry : fs::directory_iterator(root_ / "usr")) usr.insert(entry.path().filename());
  EXPECT_EQ(usr, (std::set<std::string>{"bin", "share"}));
  std::set<std::string> bin;
  for (const auto& entry : fs::directory_iterator(root_ / "usr/bin")) bin.insert(entry.path().filename());
  EXPECT_EQ(bin, std::set<std::string>{"vl-mendora-cli"});
}

TEST_F(Unpacked, VersionAndHelpRun) {
  auto control = run_tool("/usr/bin/dpkg-deb", {"-f", deb_path(), "Version"});
  ASSERT_TRUE(control.exited_with(0)) << control.describe();
  auto version = run({"version"});
  ASSERT_TRUE(version.exited_with(0)) << version.describe();
  // For a package version 1.2.3 dpkg-deb prints "1.2.3" and a newline, so the program has to print
  // exactly "v1.2.3" and a newline.
  EXPECT_EQ(version.out, "v" + control.out);  // control.out ends with the newline

  auto help = run({"--help"});
  ASSERT_TRUE(help.exited_with(0)) << help.describe();
  // With start position 0, rfind can match only at index 0, so this tests that the help begins
  // with the text, not merely that it contains it.
  EXPECT_EQ(help.out.rfind("Mendora CLI client\n\nUsage:\n", 0), 0u) << help.out;
}

TEST_F(Unpacked, ACommandReachesTheService) {
  testing::FakeGraphQLServer server;
  server.push(Reply::json(R"({"data":{"machinesBatch":{"machines":[{"id":"m-installed"}]}}})"));
  auto r = run({"list", "machines"}, {{"MD_API_HOST", server.url()}, {"MD_API_KEY", "k"}, {"MD_CUSTOMER_ID", "c"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find("\"id\": \"m-installed\""), std::string::npos) << r.out;
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.request(0).header("X-Api-Key"), "k");
}

// The packaged program is a Release build: the frames of its error log
// still name the source file and line of the program's own code.
TEST_F(Unpacked, ErrorLogFramesNameFileAndLine) {
  // The text is not valid JSON, so the command fails while reading its input, and the ReadJSON
  // frame sought below gets into the log.
  const fs::path file = home_.write_file("bad.json", "{<}");
  auto r = run(
      {"--log-level", "info", "--api-key", "k", "--customer-id", "c", "create", "machine", "--file", file.string()});
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  // The line number must start with 1 to 9: a frame ending in ":57" matches, one ending in ":0"
  // does not.
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"("vl/cli/cmdinput\.cpp\(Service\.ReadJSON\):[1-9][0-9]*")")))
      << r.err;
  // A frame without line tables would read "vl/cli/(Service.ReadJSON):0".
  EXPECT_FALSE(std::regex_search(r.err, std::regex(R"("vl/[a-z/]*/\([^"]*\):0")"))) << r.err;
}

TEST_F(Unpacked, ManShowsThePages) {
  struct Case {
    const char* page;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"vl-mendora-cli-list-machines.1.gz",
       {"vl-mendora-cli-list-machines - ", "vl-mendora-cli list machines [flags]", "--customer-id string",
        "EXIT STATUS"}},
      {"vl-mendora-cli.1.gz", {"MD_API_KEY", "~/.vl-mendora-cli", "vl-oauth-cli", "--log-level log_level"}},
      {"vl-mendora-cli-event.1.gz", {"vl-mendora-cli event dashboard", "vl-mendora-cli-event-dashboard(1)"}},
      {"vl-mendora-cli-create-plan.1.gz",
       {"--file string (required)", "EXAMPLES",
        "$ vl-mendora-cli create plan --file /usr/share/doc/vl-mendora-cli/examples/plan.json"}},
  };
  for (const auto& c : cases) {
    // The -l option formats the given file instead of searching the installed pages. The width of
    // 200 keeps the expected phrases from being wrapped over two lines, and cat as pager passes
    // the text straight through.
    auto r = run_tool("/usr/bin/man", {"-l", (man1() / c.page).string()},
                      {{"PATH", testing::kMinimalPath},
                       {"LC_ALL", "C"},
                       {"MANPAGER", "cat"},
                       {"MANWIDTH", "200"},
                       {"HOME", home_.path().string()}});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    // Whatever man prints on standard error, such as a complaint about the page's markup, fails
    // the case even if the text is all there.
    EXPECT_EQ(r.err, "") << c.page;
    for (const auto& part : c.parts) EXPECT_NE(r.out.find(part), std::string::npos) << c.page << ": " << part;
  }
}

TEST_F(Unpacked, TheInstalledCompletionIsTheProgramsAndCompletesInBash) {
  auto printed = run({"bash_completion"});
  ASSERT_TRUE(printed.exited_with(0)) << printed.describe();
  // The script bash_completion prints, then the completion of ids asked of
  // the program.
  EXPECT_TRUE(testing::read_file_at(completion()).starts_with(printed.out));

  // What bash-completion does on demand: source the file named after the
  // command, then call the function it registered.
  const std::string script =
      "source \"$1\" || exit 3\n"
      "fn=$(complete -p vl-mendora-cli) || exit 4\n"
      "fn=${fn#*-F }; fn=${fn%% *}\n"
      "COMP_WORDS=(vl-mendora-cli list ma); COMP_CWORD=2\n"
      "\"$fn\" vl-mendora-cli ma list; printf '%s\\n' \"${COMPREPLY[@]}\"\n"
      "COMP_WORDS=(vl-mendora-cli list machines --cust); COMP_CWORD=3\n"
      "\"$fn\" vl-mendora-cli --cust machines; printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  auto r = run_tool("/bin/bash", {"--norc", "--noprofile", "-c", script, "bash", completion().string()});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "machines\n--customer-id\n");
}

// zsh finds the function file on its own $fpath and completes with it.
TEST_F(Unpacked, TheZshCompletionIsFoundWhereZshLooks) {
  const std::string zsh = testing::read_file_at(zsh_completion());
  auto printed = run({"bash_completion"});
  ASSERT_TRUE(printed.exited_with(0)) << printed.describe();
  // zsh's completion system reads the #compdef tag from the first line of a function file, so the
  // tag must stand at the very start.
  EXPECT_TRUE(zsh.starts_with("#compdef vl-mendora-cli\n")) << zsh;
  EXPECT_NE(zsh.find(printed.out), std::string::npos);
  // The -f option skips the user's start-up files, so the list does not depend on personal
  // settings. Each directory is printed on its own line, and the newline in the check below rules
  // out a mere subdirectory of the wanted one.
  auto fpath = run_tool("/usr/bin/zsh", {"-f", "-c", "print -l $fpath"});
  ASSERT_TRUE(fpath.exited_with(0)) << fpath.describe();
  EXPECT_NE(fpath.out.find("/usr/share/zsh/vendor-completions\n"), std::string::npos) << fpath.out;
}

// dpkg with its own database in a scratch root: an older version (with a
// file the new one dropped) is replaced, and removing leaves only what the
// user made.
TEST(Installed, UpgradeReplacesTheOlderVersionAndRemovalLeavesOnlyUserFiles) {
  ASSERT_FALSE(deb_path().empty()) << "VL_PACKAGE_DEB must name the package (scripts/package sets it)";
  testing::TempDir work;
  const fs::path root = work / "root";
  const fs::path admin = work / "admin";
  // dpkg refuses to work without these directories and a status file in its database. An empty
  // status file stands for a system with no packages installed.
  fs::create_directories(admin / "updates");
  fs::create_directories(admin / "info");
  fs::create_directories(root);
  testing::write_file_at(admin / "status", "", 0644);

  // The older version: the same files, a lower version and one more file.
  const fs::path tree = work / "old";
  // Unlike -x, -R also extracts the control files into DEBIAN, which makes the tree ready to be
  // edited and built again.
  ASSERT_TRUE(run_tool("/usr/bin/dpkg-deb", {"-R", deb_path(), tree.string()}).exited_with(0));
  std::string control = testing::read_file_at(tree / "DEBIAN/control");
  const auto at = control.find("\nVersion: ");
  ASSERT_NE(at, std::string::npos);
  // The search text is 10 characters long, so the value starts at at + 10, and searching from at +
  // 1 skips the newline that opens the match. In "Package: x\nVersion: 1.2\n" at is 10, the value
  // starts at 20 and the next newline is at 23, so 3 characters are replaced.
  control.replace(at + 10, control.find('\n', at + 1) - at - 10, "0.0.1~old");
  testing::write_file_at(tree / "DEBIAN/control", control, 0644);
  testing::write_file_at(tree / "usr/share/doc/vl-mendora-cli/OLD", "dropped later\n", 0644);
  // The checksum list was made for the original files and does not know the added one. Building
  // works without it, and fs::remove does not mind if the package has none.
  fs::remove(tree / "DEBIAN/md5sums");
  const fs::path old_deb = work / "old.deb";
  // Files in the built package belong to root even though an ordinary user builds it.
  auto built = run_tool("/usr/bin/dpkg-deb", {"--root-owner-group", "-b", tree.string(), old_deb.string()});
  ASSERT_TRUE(built.exited_with(0)) << built.describe();

  // The database lies beside the root, not in it, so the final listing of the root shows no dpkg
  // files. Its option follows --root because --root sets a database path of its own. An ordinary
  // user may run this through --force-not-root, and --force-depends is needed because the empty
  // database satisfies no dependency. PATH includes the sbin directories, where dpkg expects some
  // of its helpers.
  auto dpkg = [&](std::vector<std::string> args) {
    std::vector<std::string> full{"--root=" + root.string(), "--admindir=" + admin.string(), "--force-not-root",
                                  "--force-depends", "--log=/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    return run_tool("/usr/bin/dpkg", full, {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}});
  };
  auto old_install = dpkg({"-i", old_deb.string()});
  ASSERT_TRUE(old_install.exited_with(0)) << old_install.describe();
  // Without this the later check that the upgrade removed the file would pass even if it had never
  // been installed.
  ASSERT_TRUE(fs::exists(root / "usr/share/doc/vl-mendora-cli/OLD"));

  auto upgrade = dpkg({"-i", deb_path()});
  ASSERT_TRUE(upgrade.exited_with(0)) << upgrade.describe();
  EXPECT_FALSE(fs::exists(root / "usr/share/doc/vl-mendora-cli/OLD"));
  auto status = dpkg({"-s", "vl-mendora-cli"});
  auto version = run_tool("/usr/bin/dpkg-deb", {"-f", deb_path(), "Version"});
  // version.out ends with a newline, so the whole value has to match: "1.2" would not be found in
  // "1.2.1".
  EXPECT_NE(status.out.find("Version: " + version.out), std::string::npos) << status.out;
  EXPECT_TRUE(fs::is_regular_file(root / "usr/bin/vl-mendora-cli"));

  // The user's own file stays; everything of the package goes.
  testing::write_file_at(root / "home/op/.vl-mendora-cli.yml", "customer-id: c\n", 0600);
  // Purging also deletes configuration files, which a plain removal would leave behind.
  auto removed = dpkg({"--purge", "vl-mendora-cli"});
  ASSERT_TRUE(removed.exited_with(0)) << removed.describe();
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories are left out because those above the user's file stay, and relative paths make
    // the result independent of the scratch directory's name.
    if (!entry.is_directory()) left.push_back(fs::relative(entry.path(), root).string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"home/op/.vl-mendora-cli.yml"});
  // The listing above ignores directories, so an empty one left by the package has to be checked
  // for separately.
  EXPECT_FALSE(fs::exists(root / "usr/share/doc/vl-mendora-cli"));
}

}  // namespace
}  // namespace vl::package
