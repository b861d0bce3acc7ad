// Loading the built network module, and what a missing or foreign one gives.

#include <curl/curl.h>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_http_server.hpp"
#include "platform/net/digest.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/local_server.hpp"
#include "platform/net/module_loader.hpp"
#include "platform/net/transport_error.hpp"
#include "support/temp_dir.hpp"

namespace vl::net {
namespace {

void expect_load_error(const std::string& path, const std::string& cause_part) {
  auto api = open_module(path);
  ASSERT_FALSE(api) << path;
  const std::string text = api.error().message();
  const std::string prefix = "failed to load network module " + path + ": ";
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_NE(text.find(cause_part, prefix.size()), std::string::npos) << text;
}

TEST(ModuleLoader, MissingOrForeignFilesGiveAClearError) {
  vl::testing::TempDir dir;
  expect_load_error((dir.path() / "vl-mendora-net.so").string(), "No such file");
  auto not_elf = dir.write_file("fake.so", "not a shared object\n");
  expect_load_error(not_elf.string(), "fake.so");
  // A real library without the entry point (libcurl itself).
  Dl_info info{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&curl_easy_init), &info), 0);
  expect_load_error(info.dli_fname, kModuleEntrySymbol);
}

// An executable at <root>/bin/prog, linked from <root>/exe as /proc/self/exe
// links to the running program.
struct ExeTree {
  vl::testing::TempDir dir;
  std::filesystem::path link() const { return dir / "exe"; }
  std::filesystem::path beside() const { return dir / "bin" / kModuleFileName; }
  std::filesystem::path installed() const {
    return (dir / "bin" / VL_NET_INSTALLED_MODULE_DIR / kModuleFileName).lexically_normal();
  }
  ExeTree() {
    dir.write_file("bin/prog", "");
    std::filesystem::create_symlink(dir / "bin/prog", link());
  }
};

TEST(ModuleLoader, FindsTheModuleBesideTheExecutableElseInTheInstalledLayout) {
  ExeTree tree;
  auto none = find_module(tree.link());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "failed to load network module: no file at " + tree.beside().string() + " or " + tree.installed().string());

  tree.dir.write_file(tree.installed(), "");
  EXPECT_EQ(find_module(tree.link()).value(), tree.installed().string());
  tree.dir.write_file(tree.beside(), "");
  EXPECT_EQ(find_module(tree.link()).value(), tree.beside().string());
}

TEST(ModuleLoader, AnUnreadableExecutableLinkIsAnErrorNotTheWorkingFolder) {
  vl::testing::TempDir dir;
  const std::string link = (dir / "no-such-link").string();
  auto found = find_module(link);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message().rfind(
                "failed to load network module: cannot locate the executable through " + link + ": ", 0),
            0U)
      << found.error().message();
}

TEST(ModuleLoader, BuiltModuleServesRequestsThroughTheLoader) {
  set_module_path(VL_NET_MODULE_PATH);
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

  EXPECT_EQ(md5_hex("abc").value(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sha256("abc").value().size(), 32U);

  auto local = new_local_server();
  ASSERT_TRUE(local);
  ASSERT_TRUE((*local)->start("127.0.0.1", 0,
                              [](const ServerRequest& r) { return ServerReply{.body = "query:" + r.raw_query}; }));
  const std::string url = "http://127.0.0.1:" + std::to_string((*local)->port()) + "/?a=1";
  ASSERT_TRUE((*client)->send({.method = "GET", .url = url}, response));
  EXPECT_EQ(response.body, "query:a=1");
  (*local)->stop();
}

}  // namespace
}  // namespace vl::net
