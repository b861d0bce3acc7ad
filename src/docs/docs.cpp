/*
 * Makes the manual pages and the shell completion scripts from the same command tree that a run of
 * the program uses, so flags and help texts come from one place. Each public generator builds a
 * fresh tree, reads it and drops it on return. For a page, page_options joins what the tree and
 * the settings store know with the prose from command_docs, after filling in its placeholders.
 * write_docs runs all generators and puts the results on disk, stopping at the first file that
 * cannot be written.
 */
#include "docs/docs.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "cmd/complete/complete.hpp"
#include "cmd/root/root.hpp"
#include "config/build_info.hpp"
#include "docs/command_docs.hpp"
#include "platform/cmdline/completion.hpp"
#include "platform/cmdline/manpage.hpp"
#include "platform/cmdline/usage.hpp"
#include "platform/text/strings.hpp"

namespace vl::docs {
namespace {

namespace fs = std::filesystem;

// The pages describe the default configuration file as the shell writes it.
constexpr const char* kHome = "~";

// The member order matters: members are destroyed in reverse, so the tree, which was created with
// a reference to `output`, goes first.
struct Built {
  vl::StringOutput output;
  cmd::root::Tree tree;
};

// The tree as a run sees it, with the help command and flags that dispatch
// adds.
std::unique_ptr<Built> build_tree() {
  // Allocated before the tree is created, so that `output` already has its final address when
  // createRootCmd takes a reference to it; returning the unique_ptr does not move the object.
  auto built = std::make_unique<Built>();
  built->tree = cmd::root::createRootCmd(built->output, kHome);
  cmdline::init_default_help(*built->tree.root);
  return built;
}

// The root's persistent flags that are settings: those bound to a key of the
// configuration store.
std::vector<const cmdline::Flag*> setting_flags(cli::Service& svc, const cmdline::Command& root) {
  std::vector<const cmdline::Flag*> out;
  for (const auto& flag : root.persistent_flags().all()) {
    // Asks the store instead of keeping a list of names, so the pages follow the tree. The
    // pointers collected here belong to `root` and must not outlive it.
    if (svc.store().find(flag->Name).layer != settings::Layer::None) out.push_back(flag.get());
  }
  return out;
}

// The order of precedence is written out by hand and must be changed together with the store's
// lookup; the items below it are derived from the flags.
std::string settings_section(cli::Service& svc, const cmdline::Command& root) {
  std::string out = cmdline::roff_text(
      "Each setting takes the first value found in this order: its flag on the command line (even when empty), its "
      "environment variable when set and not empty, the configuration file, the built-in default.");
  for (const cmdline::Flag* flag : setting_flags(svc, root)) {
    out += cmdline::roff_item(flag->Name, "Flag --" + flag->Name + ", environment variable " +
                                              svc.store().env_name(flag->Name) + ", key " + flag->Name +
                                              " in the configuration file. " + flag->Usage +
                                              cmdline::default_suffix(*flag) + ".");
  }
  return out;
}

// Only the program's own page gets this full list; the other pages use short_environment_section.
// The settings come from the flags, the variables after them are fixed text.
std::string environment_section(cli::Service& svc, const cmdline::Command& root) {
  std::string out;
  auto item = [&out](const std::string& name, const std::string& text) { out += cmdline::roff_item(name, text); };
  for (const cmdline::Flag* flag : setting_flags(svc, root)) {
    item(svc.store().env_name(flag->Name), "The setting " + flag->Name + " (see SETTINGS); ignored when empty.");
  }
  item("HOME",
       "The home directory, which holds the default configuration file. The program fails when it is unset "
       "or empty.");
  item("XDG_CACHE_HOME", "Where the OAuth token file is kept (see FILES); when unset or empty, ~/.cache is used.");
  item("TMPDIR", "Holds the token file when neither XDG_CACHE_HOME nor HOME gives a directory; /tmp when unset.");
  item("HTTPS_PROXY, HTTP_PROXY, NO_PROXY", "The proxy for requests to the service and the OAuth domain.");
  item("SSL_CERT_FILE, SSL_CERT_DIR", "The trusted certificate authorities for HTTPS.");
  return out;
}

// Whether the command reads a JSON file named by --file.
bool takes_file(const cmdline::Command& cmd) { return cmd.flags().lookup("file") != nullptr; }

// The texts name installed files below the data directory the pages are
// made for.
std::string with_data_dir(const std::string& text, const std::string& data_dir) {
  return text::replace_all(text, kDataDir, data_dir);
}

std::string files_section(cli::Service& svc, const cmdline::Command& cmd, const std::string& data_dir) {
  std::string out;
  auto item = [&out](const std::string& name, const std::string& text) { out += cmdline::roff_item(name, text); };
  item(svc.defaultCfgFile(),
       "The configuration file (YAML), read on every run unless --config names another file. A missing default file "
       "is no error. configure writes it, owner-only (mode 0600).");
  item("$XDG_CACHE_HOME/vl-oauth-cli/.token-<hash>",
       "The OAuth token file, one per OAuth client id and domain, created owner-only (directory 0700, file 0600). It "
       "is used only when no API key is set, and removed when it cannot be read or renewed.");
  // The root page describes the whole program and so lists --file as well, though the flag belongs
  // to single commands. A command without that flag skips both items.
  if (cmd.parent() == nullptr || takes_file(cmd)) {
    item("--file FILE", "JSON input of the commands that take one; read, never written.");
    // With the data directory /usr/share the heading becomes
    // "/usr/share/doc/vl-mendora-cli/examples/".
    item(with_data_dir(fmt::format("{}/", kExamplesDir), data_dir),
         "Sample payloads for the commands that take --file, one per kind of input; the examples of the pages use "
         "them.");
  }
  return out;
}

// The settings' variables in brief; the program's page has them in full.
std::string short_environment_section(cli::Service& svc, const cmdline::Command& root) {
  std::string names;
  for (const cmdline::Flag* flag : setting_flags(svc, root)) {
    // The separator goes before every name but the first, which gives one item headed "A, B, C"
    // for all settings.
    names += (names.empty() ? "" : ", ") + svc.store().env_name(flag->Name);
  }
  std::string out;
  out += cmdline::roff_item(names,
                            "The settings, when set and not empty; a flag on the command line takes "
                            "precedence. See SETTINGS in vl-mendora-cli(1).");
  out += cmdline::roff_item("HOME",
                            "The home directory, which holds the default configuration file. The program "
                            "fails when it is unset or empty.");
  out += cmdline::roff_item("XDG_CACHE_HOME", "Where the OAuth token file is kept; ~/.cache when unset or empty.");
  return out;
}

// What a run leaves behind when it fails, as the program does it.
std::string exit_status_section() {
  return cmdline::roff_text(
      "0 when the command succeeded or help was shown, also for help on an unknown topic, which writes \"Unknown "
      "help topic\" and the usage text on standard error.\n\n"
      "1 on any failure. Standard error then holds the message, which starts with \"Error: \" and may run over "
      "several lines: a group run without one of its commands (vl-mendora-cli get) adds its usage text; an "
      "unknown command adds the commands it may have meant and \"Run 'vl-mendora-cli --help' for usage.\"; a "
      "request that reaches no service (\"could not connect to the Mendora - check Internet connection.\") adds "
      "an empty line, \"API response message:\" and the address that could not be reached and why. With "
      "--log-level info, debug or trace, log entries (JSON objects) come before the message, and one that repeats "
      "it follows. When HOME is unset or empty the only output is one log line (time=..., level=info, "
      "msg=\"$HOME is not defined\"), without \"Error: \".\n\n"
      "A failed command writes nothing on standard output, with one exception: configure writes \"Fetching "
      "customers, please wait...\" (and, when they go there, its questions) on standard output as it goes, so a "
      "configure that fails at the customer fetch leaves them there. event dashboard writes its table only once "
      "the answer has come: a bad field name or a failed request leaves standard output empty. A field name that "
      "matches the pattern but that the events lack fails at the first event: with two or more fields nothing is "
      "written, but with that field alone its header line has already been written; with no events in the range "
      "the name is never used and the command succeeds, printing the header line.");
}

std::string source_text() { return fmt::format("vl-mendora-cli {}", config::Version); }

// The path of a command below the root: "get machine"; "" for the root.
std::string sub_path(const cmdline::Command& cmd) {
  // Cuts at the first space, which drops the program's name: "vl-mendora-cli get machine" has it
  // at index 14 and leaves "get machine". The root's path has no space and gives "", the key of
  // its entry in command_docs.
  const std::string path = cmd.command_path();
  const auto space = path.find(' ');
  return space == std::string::npos ? "" : path.substr(space + 1);
}

// The default configuration file's name depends on the build.
std::string with_config_file(std::string text, const std::string& file) {
  // Each round searches from the start again, so `file` must not itself contain the placeholder,
  // or the loop would not end. The 8 below is the placeholder's length.
  for (auto at = text.find("@CONFIG@"); at != std::string::npos; at = text.find("@CONFIG@")) {
    text.replace(at, 8, file);
  }
  return text;
}

std::string examples_section(const CommandDoc& doc, const std::string& config_file, const std::string& data_dir) {
  std::string out =
      cmdline::roff_text("The examples assume that the settings are in place (see SETTINGS in vl-mendora-cli(1)). \"" +
                         std::string(kMore) + "\" stands for output left out.");
  for (const Example& example : doc.examples) {
    std::string output = example.output;
    // Works on a copy, since the table is shared and const. Only the first occurrence is replaced;
    // 9 is the length of the placeholder.
    if (const auto at = output.find("@VERSION@"); at != std::string::npos) output.replace(at, 9, config::Version);
    out += cmdline::roff_example(example.intro,
                                 with_data_dir(with_config_file(example.command_line, config_file), data_dir), output);
  }
  return out;
}

// Lists the program's page first, then the group: `get machine` refers to the root and to `get`,
// while `get` itself refers to the root alone.
std::vector<std::string> see_also(const cmdline::Command& cmd) {
  std::vector<std::string> out;
  const cmdline::Command* root = &cmd;
  while (root->parent() != nullptr) root = root->parent();
  if (&cmd != root) out.push_back(cmdline::man_page_name(*root));
  // A parent that is the root was added by the line before and would otherwise appear twice.
  if (cmd.parent() != nullptr && cmd.parent() != root) out.push_back(cmdline::man_page_name(*cmd.parent()));
  if (cmd.Name == "configure" || &cmd == root) {
    for (const auto& child : root->commands()) {
      if (child->Name == "bash_completion" && &cmd != root) out.push_back(cmdline::man_page_name(*child));
    }
  }
  return out;
}

// Collects everything render_man_page needs besides the command itself; the sections are added in
// the order Settings, Examples, Files, Environment, Exit status. A command without an entry in
// command_docs still gets a page, without description and examples.
cmdline::ManPageOptions page_options(cli::Service& svc, const cmdline::Command& root, const cmdline::Command& cmd,
                                     const std::string& date, const std::string& data_dir) {
  cmdline::ManPageOptions options{.date = date, .source = source_text()};
  const CommandDoc* doc = find_command_doc(sub_path(cmd));
  if (doc != nullptr) {
    options.description =
        cmdline::roff_text(with_data_dir(with_config_file(doc->about, svc.defaultCfgFile()), data_dir));
  }
  // Compares addresses, not names, so `cmd` must come from the same tree as `root`.
  if (&cmd == &root) options.sections.push_back({"Settings", settings_section(svc, root)});
  if (doc != nullptr && !doc->examples.empty())
    options.sections.push_back({"Examples", examples_section(*doc, svc.defaultCfgFile(), data_dir)});
  options.sections.push_back({"Files", files_section(svc, cmd, data_dir)});
  options.sections.push_back(
      {"Environment", &cmd == &root ? environment_section(svc, root) : short_environment_section(svc, root)});
  options.sections.push_back({"Exit status", exit_status_section()});
  options.see_also = see_also(cmd);
  return options;
}

}  // namespace

// The root is rendered on its own first, then the commands below it. All pages share one tree, and
// `date` is passed in, so the caller decides what date they carry.
std::vector<DocFile> man_pages(const std::string& date, const std::string& data_dir) {
  auto built = build_tree();
  const cmdline::Command& root = *built->tree.root;
  cli::Service& svc = *built->tree.svc;
  std::vector<DocFile> pages;
  pages.push_back({cmdline::man_page_name(root) + ".1",
                   cmdline::render_man_page(root, page_options(svc, root, root, date, data_dir))});
  for (const cmdline::Command* cmd : cmdline::all_commands(root)) {
    pages.push_back({cmdline::man_page_name(*cmd) + ".1",
                     cmdline::render_man_page(*cmd, page_options(svc, root, *cmd, date, data_dir))});
  }
  return pages;
}

std::string completion_script() {
  auto built = build_tree();
  return cmdline::gen_bash_completion(*built->tree.root);
}

// Unlike completion_script, this adds the lookup hook for program_entry to the end of the script;
// write_docs installs this form.
std::string installed_bash_script() {
  auto built = build_tree();
  const cmdline::Command& root = *built->tree.root;
  return cmdline::gen_bash_completion(root) + cmdline::gen_bash_lookup_hook(root, cmd::complete::program_entry());
}

std::string zsh_completion_script() {
  auto built = build_tree();
  return cmdline::gen_zsh_completion(*built->tree.root, cmd::complete::program_entry());
}

std::string fish_completion_script() {
  auto built = build_tree();
  return cmdline::gen_fish_completion(*built->tree.root, cmd::complete::program_entry());
}

// Goes one level up from the manual directory: "out/man" gives "out/fish/vl-mendora-cli.fish".
// With a trailing slash, parent_path only strips the slash, and "out/man/" gives
// "out/man/fish/vl-mendora-cli.fish".
std::string fish_file_beside(const std::string& man_dir) {
  return (fs::path(man_dir).parent_path() / "fish" / "vl-mendora-cli.fish").string();
}

// Writes the manual pages, then the bash, zsh and fish scripts. VL_TRY returns the first failure,
// and files written before it stay on disk.
vl::Status write_docs(const std::string& man_dir, const std::string& completion_file, const std::string& zsh_file,
                      const std::string& date, const std::string& data_dir) {
  auto write = [](const fs::path& path, const std::string& text) -> vl::Status {
    std::error_code ec;
    // The error code is deliberately not looked at: if the directory is really missing, opening
    // the file fails and is reported below. A bare file name has an empty parent and goes to the
    // current directory.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closed before the test, because buffered text may only reach the disk here; a full disk then
    // shows up as a failed stream.
    file.close();
    if (!file) return vl::fail("cannot write " + path.string());
    return {};
  };
  for (const auto& page : man_pages(date, data_dir)) VL_TRY(write(fs::path(man_dir) / page.name, page.text));
  VL_TRY(write(completion_file, installed_bash_script()));
  VL_TRY(write(zsh_file, zsh_completion_script()));
  return write(fish_file_beside(man_dir), fish_completion_script());
}

}  // namespace vl::docs
