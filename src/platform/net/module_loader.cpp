#include "platform/net/module_loader.hpp"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

// Set by the build from the install directories; this is the default layout.
#ifndef VL_NET_INSTALLED_MODULE_DIR
#define VL_NET_INSTALLED_MODULE_DIR "../lib/vl-mendora-cli"
#endif

namespace vl::net {

namespace {

struct LoaderState {
  std::mutex mutex;
  std::optional<std::string> path;  // set by SetModulePath
  std::atomic<const ModuleApi*> api{nullptr};
};

LoaderState& state() {
  static LoaderState s;
  return s;
}

vl::Error load_error(const std::string& path, const std::string& cause) {
  return vl::make_error("failed to load network module " + path + ": " + cause);
}

std::string last_dlerror() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

std::vector<std::string> module_candidates(const std::string& exe_path) {
  const std::filesystem::path dir = std::filesystem::path(exe_path).parent_path();
  return {
      (dir / kModuleFileName).lexically_normal().string(),
      (dir / VL_NET_INSTALLED_MODULE_DIR / kModuleFileName).lexically_normal().string(),
  };
}

vl::Result<std::string> find_module(const std::string& exe_link) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink(exe_link, ec);
  if (ec || !exe.is_absolute()) {
    const std::string cause = ec ? ec.message() : "not an absolute path: " + exe.string();
    return vl::fail("failed to load network module: cannot locate the executable through " + exe_link + ": " + cause);
  }
  const std::vector<std::string> candidates = module_candidates(exe.string());
  for (const auto& path : candidates) {
    if (std::filesystem::exists(path, ec)) return path;
  }
  std::string looked;
  for (const auto& path : candidates) looked += (looked.empty() ? "" : " or ") + path;
  return vl::fail("failed to load network module: no file at " + looked);
}

vl::Result<std::string> default_module_path() { return find_module("/proc/self/exe"); }

vl::Result<const ModuleApi*> open_module(const std::string& path) {
  // RTLD_LOCAL keeps the module's libraries out of the program's namespace.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return vl::fail(load_error(path, last_dlerror()));
  void* symbol = ::dlsym(handle, kModuleEntrySymbol);
  if (symbol == nullptr) return vl::fail(load_error(path, last_dlerror()));
  auto entry = reinterpret_cast<ModuleEntry>(symbol);
  const ModuleApi* api = entry();
  if (api == nullptr || api->version != kModuleApiVersion) {
    int found = api == nullptr ? 0 : api->version;
    return vl::fail(load_error(
        path, "interface version " + std::to_string(found) + ", expected " + std::to_string(kModuleApiVersion)));
  }
  return api;
}

vl::Result<const ModuleApi*> load_module() {
  LoaderState& s = state();
  if (const ModuleApi* api = s.api.load(std::memory_order_acquire)) return api;
  std::lock_guard lock(s.mutex);
  if (const ModuleApi* api = s.api.load(std::memory_order_relaxed)) return api;
  VL_TRY_ASSIGN(const std::string path, s.path ? vl::Result<std::string>(*s.path) : default_module_path());
  auto api = open_module(path);
  if (api) s.api.store(*api, std::memory_order_release);
  return api;
}

void set_module_path(std::string path) {
  LoaderState& s = state();
  std::lock_guard lock(s.mutex);
  s.path = std::move(path);
}

}  // namespace vl::net
