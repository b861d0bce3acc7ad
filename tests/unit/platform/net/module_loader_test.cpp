// Loading the built network module, and what a missing or foreign one gives.

#include <curl/curl.h>
#include <dlfcn.h>

#include <elf.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_http_server.hpp"
#include "platform/net/digest.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/local_server.hpp"
#include "platform/net/module_loader.hpp"
#include "platform/net/transport_error.hpp"
#include "support/temp_dir.hpp"

namespace vl::net {
namespace {

// Loads the built network and login modules and checks both the failures and the working path. The
// load error helpers pass a path to one of the two open functions and compare the message's fixed
// start and its cause. Other tests read the modules' ELF data to see which libraries they need, or
// build a small directory tree to see where find_module looks. The last test sets both module
// paths first, then loads the modules and sends requests through the objects they create.
template <class Open>
void expect_load_error(Open open, const std::string& what, const std::string& path, const std::string& cause_part) {
  auto api = open(path);
  ASSERT_FALSE(api) << path;
  const std::string text = api.error().message();
  const std::string prefix = "failed to load " + what + " " + path + ": ";
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  // The search starts behind the prefix because the path may contain the same text: for
  // ".../fake.so" the name has to turn up again in the cause itself.
  EXPECT_NE(text.find(cause_part, prefix.size()), std::string::npos) << text;
}

// Fixes the open function and label for the network module; the overload below in the file does
// the same for the login module under its own name.
void expect_load_error(const std::string& path, const std::string& cause_part) {
  expect_load_error(open_module, "network module", path, cause_part);
}

void expect_login_load_error(const std::string& path, const std::string& cause_part) {
  expect_load_error(open_login_module, "login module", path, cause_part);
}

// Asks the dynamic linker which loaded object holds curl_easy_init, which avoids a fixed library
// path that would differ between systems.
std::string libcurl_path() {
  Dl_info info{};
  EXPECT_NE(::dladdr(reinterpret_cast<void*>(&curl_easy_init), &info), 0);
  return info.dli_fname;
}

TEST(ModuleLoader, MissingOrForeignFilesGiveAClearError) {
  vl::testing::TempDir dir;
  expect_load_error((dir.path() / "vl-mendora-net.so").string(), "No such file");
  // The file exists but has no ELF header, so the failure comes from its content and not from a
  // missing path.
  auto not_elf = dir.write_file("fake.so", "not a shared object\n");
  expect_load_error(not_elf.string(), "fake.so");
  // A real library without the entry point (libcurl itself).
  expect_load_error(libcurl_path(), kModuleEntrySymbol);
}

TEST(ModuleLoader, TheLoginModuleNamesItselfInItsErrors) {
  vl::testing::TempDir dir;
  expect_login_load_error((dir.path() / "vl-mendora-login.so").string(), "No such file");
  auto not_elf = dir.write_file("fake.so", "not a shared object\n");
  expect_login_load_error(not_elf.string(), "fake.so");
  expect_login_load_error(libcurl_path(), kLoginModuleEntrySymbol);
  // Each module answers only to its own entry symbol.
  expect_login_load_error(VL_NET_MODULE_PATH, kLoginModuleEntrySymbol);
  expect_load_error(VL_LOGIN_MODULE_PATH, kModuleEntrySymbol);
}

// The libraries an ELF shared object names as needed (DT_NEEDED).
std::vector<std::string> needed_libraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file into memory, as the tables below are reached by file offsets from its
  // first byte.
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_GE(bytes.size(), sizeof(Elf64_Ehdr)) << path;
  // EXPECT_GE only records the failure and carries on, so this return is what keeps a short or
  // missing file from being read as a header.
  if (bytes.size() < sizeof(Elf64_Ehdr)) return {};
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  // e_shoff is the file offset of the section header table, and e_shnum below its number of
  // entries. The casts assume the 64-bit ELF layout.
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
  std::vector<std::string> needed;
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNAMIC) continue;
    // A dynamic section's sh_link is the index of its string table. A DT_NEEDED entry holds only
    // an offset into that table, so the name is found at `strings` plus d_val. The entries have no
    // count here; DT_NULL marks their end.
    const char* strings = bytes.data() + sections[sections[i].sh_link].sh_offset;
    for (const auto* d = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + sections[i].sh_offset); d->d_tag != DT_NULL;
         ++d) {
      if (d->d_tag == DT_NEEDED) needed.emplace_back(strings + d->d_un.d_val);
    }
  }
  return needed;
}

// Matches part of a name because the recorded ones carry suffixes: "libcurl" is found in
// "libcurl.so.4".
bool names_library(const std::vector<std::string>& needed, const std::string& part) {
  for (const auto& name : needed) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

// A request loads only libcurl's set: the redirect server's library lives in
// the login module alone.
TEST(ModuleLoader, OnlyTheLoginModuleLinksTheRedirectServersLibrary) {
  const auto request = needed_libraries(VL_NET_MODULE_PATH);
  // Checking for the expected library as well guards the negative check: an empty list would pass
  // that one on its own.
  EXPECT_TRUE(names_library(request, "libcurl")) << ::testing::PrintToString(request);
  EXPECT_FALSE(names_library(request, "httplib")) << ::testing::PrintToString(request);
  const auto login = needed_libraries(VL_LOGIN_MODULE_PATH);
  EXPECT_TRUE(names_library(login, "httplib")) << ::testing::PrintToString(login);
  EXPECT_FALSE(names_library(login, "libcurl")) << ::testing::PrintToString(login);
}

// An executable at <root>/bin/prog, linked from <root>/exe as /proc/self/exe
// links to the running program.
struct ExeTree {
  // As a member it exists before the constructor body runs, which needs it for the file and the
  // link.
  vl::testing::TempDir dir;
  std::filesystem::path link() const { return dir / "exe"; }
  std::filesystem::path beside() const { return dir / "bin" / kModuleFileName; }
  std::filesystem::path installed() const {
    // Folds any ".." in the joined path as text, without looking at the disk, so it can be
    // compared with the path that find_module reports.
    return (dir / "bin" / VL_NET_INSTALLED_MODULE_DIR / kModuleFileName).lexically_normal();
  }
  ExeTree() {
    // An empty file will do, since only the place the link leads to matters and the program is
    // never run.
    dir.write_file("bin/prog", "");
    std::filesystem::create_symlink(dir / "bin/prog", link());
  }
};

TEST(ModuleLoader, FindsTheModuleBesideTheExecutableElseInTheInstalledLayout) {
  ExeTree tree;
  // The login module is found the same way, under its own name.
  const std::filesystem::path login_beside = tree.dir / "bin" / kLoginModuleFileName;
  const std::filesystem::path login_installed =
      (tree.dir / "bin" / VL_NET_INSTALLED_MODULE_DIR / kLoginModuleFileName).lexically_normal();
  auto no_login = find_module(tree.link(), kLoginModule);
  ASSERT_FALSE(no_login);
  EXPECT_EQ(no_login.error().message(),
            "failed to load login module: no file at " + login_beside.string() + " or " + login_installed.string());

  auto none = find_module(tree.link());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "failed to load network module: no file at " + tree.beside().string() + " or " + tree.installed().string());

  // The order of the writes matters. With only the installed file there, that one is found; once
  // the file beside the executable exists too, it wins although the installed one remains. The
  // files are empty because find_module locates a module without loading it.
  tree.dir.write_file(tree.installed(), "");
  EXPECT_EQ(find_module(tree.link()).value(), tree.installed().string());
  tree.dir.write_file(tree.beside(), "");
  EXPECT_EQ(find_module(tree.link()).value(), tree.beside().string());
  // Both network module files exist by now, yet they must not satisfy a search for the login
  // module.
  EXPECT_FALSE(find_module(tree.link(), kLoginModule));

  tree.dir.write_file(login_installed, "");
  EXPECT_EQ(find_module(tree.link(), kLoginModule).value(), login_installed.string());
  tree.dir.write_file(login_beside, "");
  EXPECT_EQ(find_module(tree.link(), kLoginModule).value(), login_beside.string());
}

TEST(ModuleLoader, AnUnreadableExecutableLinkIsAnErrorNotTheWorkingFolder) {
  vl::testing::TempDir dir;
  const std::string link = (dir / "no-such-link").string();
  auto found = find_module(link);
  ASSERT_FALSE(found);
  // Only the start is compared, up to the colon after the link; the system's reason follows it.
  // The error shows that no other folder is searched in place of the executable's.
  EXPECT_EQ(found.error().message().rfind(
                "failed to load network module: cannot locate the executable through " + link + ": ", 0),
            0U)
      << found.error().message();
}

TEST(ModuleLoader, BuiltModulesServeRequestsThroughTheLoader) {
  // The paths must be set before the first load, because the module is loaded once and later calls
  // return the same result.
  set_module_path(VL_NET_MODULE_PATH);
  set_login_module_path(VL_LOGIN_MODULE_PATH);
  auto api = load_module();
  ASSERT_TRUE(api) << api.error().message();
  EXPECT_EQ(load_module().value(), *api);  // loaded once

  testing::FakeHttpServer server(
      [](const httplib::Request& req, httplib::Response& res) { res.set_content("echo:" + req.body, "text/plain"); });
  auto client = new_http_client();
  ASSERT_TRUE(client) << client.error().message();
  HttpResponse response;
  ASSERT_TRUE((*client)->send({.method = "POST", .url = server.url("/gql"), .body = "hi"}, response));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "echo:hi");

  // The error kind made inside the module is recognised out here.
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::unused_port()) + "/";
  auto failed = (*client)->send({.method = "POST", .url = closed}, response);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find<TransportError>(), nullptr);

  // The known MD5 value of "abc", as 32 hex digits for 16 bytes. sha256 returns raw bytes instead,
  // so its 256 bits give a size of 32.
  EXPECT_EQ(md5_hex("abc").value(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sha256("abc").value().size(), 32U);

  auto login_api = load_login_module();
  ASSERT_TRUE(login_api) << login_api.error().message();
  EXPECT_EQ(load_login_module().value(), *login_api);  // loaded once
  auto local = new_local_server();
  ASSERT_TRUE(local) << local.error().message();
  ASSERT_TRUE((*local)->start("127.0.0.1", 0,
                              [](const ServerRequest& r) { return ServerReply{.body = "query:" + r.raw_query}; }));
  const std::string url = "http://127.0.0.1:" + std::to_string((*local)->port()) + "/?a=1";
  // The client comes from the network module and the server from the login module, so this
  // exchange needs both loaded in one process at the same time.
  ASSERT_TRUE((*client)->send({.method = "GET", .url = url}, response));
  EXPECT_EQ(response.body, "query:a=1");
  (*local)->stop();
}

}  // namespace
}  // namespace vl::net
