#include "docs/docs.hpp"

#include <filesystem>
#include <fstream>

#include "cmd/root/root.hpp"
#include "config/build_info.hpp"
#include "platform/cmdline/manpage.hpp"
#include "platform/cmdline/usage.hpp"

namespace vl::docs {
namespace {

namespace fs = std::filesystem;

// The pages describe the default configuration file as the shell writes it.
constexpr const char* kHome = "~";

struct Built {
  vl::StringOutput output;
  cmd::root::Tree tree;
};

// The tree as a run sees it, with the help command and flags that dispatch
// adds.
std::unique_ptr<Built> build_tree() {
  auto built = std::make_unique<Built>();
  built->tree = cmd::root::createRootCmd(built->output, kHome);
  cmdline::InitDefaultHelp(*built->tree.root);
  return built;
}

// The root's persistent flags that are settings: those bound to a key of the
// configuration store.
std::vector<const cmdline::Flag*> setting_flags(cli::Service& svc, const cmdline::Command& root) {
  std::vector<const cmdline::Flag*> out;
  for (const auto& flag : root.PersistentFlags().all()) {
    if (svc.store().Find(flag->Name).layer != settings::Layer::None) out.push_back(flag.get());
  }
  return out;
}

std::string settings_section(cli::Service& svc, const cmdline::Command& root) {
  std::string out = cmdline::roff_text(
      "Each setting takes the first value found in this order: its flag on the command line (even when empty), its "
      "environment variable when set and not empty, the configuration file, the built-in default.");
  for (const cmdline::Flag* flag : setting_flags(svc, root)) {
    out += cmdline::roff_item(flag->Name, "Flag --" + flag->Name + ", environment variable " +
                                              svc.store().EnvName(flag->Name) + ", key " + flag->Name +
                                              " in the configuration file. " + flag->Usage +
                                              cmdline::default_suffix(*flag) + ".");
  }
  return out;
}

std::string environment_section(cli::Service& svc, const cmdline::Command& root) {
  std::string out;
  auto item = [&out](const std::string& name, const std::string& text) { out += cmdline::roff_item(name, text); };
  for (const cmdline::Flag* flag : setting_flags(svc, root)) {
    item(svc.store().EnvName(flag->Name), "The setting " + flag->Name + " (see SETTINGS); ignored when empty.");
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

std::string files_section(cli::Service& svc) {
  std::string out;
  auto item = [&out](const std::string& name, const std::string& text) { out += cmdline::roff_item(name, text); };
  item(svc.defaultCfgFile(),
       "The configuration file (YAML), read on every run unless --config names another file. A missing default file "
       "is no error. configure writes it, owner-only (mode 0600).");
  item("$XDG_CACHE_HOME/vl-oauth-cli/.token-<hash>",
       "The OAuth token file, one per OAuth client id and domain, created owner-only (directory 0700, file 0600). It "
       "is used only when no API key is set, and removed when it cannot be read or renewed.");
  item("--file FILE", "JSON input of the commands that take one; read, never written.");
  return out;
}

std::string exit_status_section() {
  return cmdline::roff_text(
      "0 when the command succeeded or help was shown. 1 on any failure; the error is written to standard error as "
      "one line starting with \"Error: \", and nothing is written to standard output.");
}

std::string source_text() { return std::string("vl-mendora-cli ") + config::Version; }

}  // namespace

std::vector<DocFile> ManPages(const std::string& date) {
  auto built = build_tree();
  const cmdline::Command& root = *built->tree.root;
  cli::Service& svc = *built->tree.svc;
  const cmdline::ManSection exit_status{"Exit status", exit_status_section()};

  std::vector<DocFile> pages;
  cmdline::ManPageOptions main_options{.date = date, .source = source_text()};
  main_options.sections = {{"Settings", settings_section(svc, root)},
                           {"Environment", environment_section(svc, root)},
                           {"Files", files_section(svc)},
                           exit_status};
  pages.push_back({cmdline::ManPageName(root) + ".1", cmdline::RenderManPage(root, main_options)});

  cmdline::ManPageOptions leaf_options{.date = date, .source = source_text()};
  leaf_options.sections = {exit_status};
  leaf_options.see_also = {cmdline::ManPageName(root)};
  for (const cmdline::Command* leaf : cmdline::LeafCommands(root)) {
    pages.push_back({cmdline::ManPageName(*leaf) + ".1", cmdline::RenderManPage(*leaf, leaf_options)});
  }
  return pages;
}

std::string CompletionScript() {
  auto built = build_tree();
  return cmdline::GenBashCompletion(*built->tree.root);
}

vl::Status WriteDocs(const std::string& man_dir, const std::string& completion_file, const std::string& date) {
  auto write = [](const fs::path& path, const std::string& text) -> vl::Status {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) return vl::fail("cannot write " + path.string());
    return {};
  };
  for (const auto& page : ManPages(date)) VL_TRY(write(fs::path(man_dir) / page.name, page.text));
  return write(completion_file, CompletionScript());
}

}  // namespace vl::docs
