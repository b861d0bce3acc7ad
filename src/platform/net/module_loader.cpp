/*
 * Finds, opens and checks the two network modules, and keeps each one's function table once
 * loaded. The templates hold the shared logic, with a separate state per table type, so loading or
 * redirecting one module leaves the other alone. load_as takes the path set beforehand, or else
 * searches from the executable, then passes it to open_as and caches the result. open_module and
 * open_login_module go straight to open_as and leave the cache untouched.
 */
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

template <class Api>
struct LoaderState {
  // Guards path and serialises loading; api can also be read without it.
  std::mutex mutex;
  std::optional<std::string> path;  // set by SetModulePath
  std::atomic<const Api*> api{nullptr};
};

template <class Api>
LoaderState<Api>& state() {
  // One instance per Api type, created on first use; the language makes that initialisation
  // thread-safe.
  static LoaderState<Api> s;
  return s;
}

vl::Error load_error(const ModuleKind& kind, const std::string& path, const std::string& cause) {
  return vl::make_error(std::string("failed to load ") + kind.what + " " + path + ": " + cause);
}

std::string last_dlerror() {
  // dlerror clears the message it returns, so it is called once and its result kept.
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

template <class Api>
vl::Result<const Api*> open_as(const std::string& path, const ModuleKind& kind) {
  // RTLD_LOCAL keeps the module's libraries out of the program's namespace.
  // RTLD_LAZY binds each function on its first call: binding every function
  // of the module's libraries at once, most of which a run never calls,
  // took about 1.5 ms of a small request's start-up. The module is linked
  // with no symbol left unresolved, so none can be missing at a call.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return vl::fail(load_error(kind, path, last_dlerror()));
  void* symbol = ::dlsym(handle, kind.entry_symbol);
  if (symbol == nullptr) return vl::fail(load_error(kind, path, last_dlerror()));
  auto entry = reinterpret_cast<const Api* (*)()>(symbol);
  const Api* api = entry();
  // Only version is read before the check, since the rest of the table may be laid out differently
  // in another build. A null table is reported as version 0.
  if (api == nullptr || api->version != kModuleApiVersion) {
    int found = api == nullptr ? 0 : api->version;
    return vl::fail(load_error(
        kind, path, "interface version " + std::to_string(found) + ", expected " + std::to_string(kModuleApiVersion)));
  }
  return api;
}

template <class Api>
vl::Result<const Api*> load_as(const ModuleKind& kind) {
  LoaderState<Api>& s = state<Api>();
  // Fast path without the lock; acquire pairs with the release store below, so a thread that sees
  // the pointer also sees the loaded module's data.
  if (const Api* api = s.api.load(std::memory_order_acquire)) return api;
  std::lock_guard lock(s.mutex);
  // Another thread may have finished loading while this one waited for the lock, which already
  // gives the ordering needed here.
  if (const Api* api = s.api.load(std::memory_order_relaxed)) return api;
  VL_TRY_ASSIGN(const std::string path, s.path ? vl::Result<std::string>(*s.path) : default_module_path(kind));
  auto api = open_as<Api>(path, kind);
  // Only a success is stored, so after a failure api stays null and the next call tries again.
  if (api) s.api.store(*api, std::memory_order_release);
  return api;
}

template <class Api>
void set_path(std::string path) {
  LoaderState<Api>& s = state<Api>();
  std::lock_guard lock(s.mutex);
  s.path = std::move(path);
}

}  // namespace

std::vector<std::string> module_candidates(const std::string& exe_path, const ModuleKind& kind) {
  const std::filesystem::path dir = std::filesystem::path(exe_path).parent_path();
  // For "/opt/bin/tool" and the default layout, these are "/opt/bin/" and
  // "/opt/lib/vl-mendora-cli/", each followed by the file name. lexically_normal folds the ".." as
  // text, without touching the disk.
  return {
      (dir / kind.file_name).lexically_normal().string(),
      (dir / VL_NET_INSTALLED_MODULE_DIR / kind.file_name).lexically_normal().string(),
  };
}

vl::Result<std::string> find_module(const std::string& exe_link, const ModuleKind& kind) {
  const std::string failed = std::string("failed to load ") + kind.what;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink(exe_link, ec);
  // A relative target would be resolved against the working folder, so it is refused like an
  // unreadable link.
  if (ec || !exe.is_absolute()) {
    const std::string cause = ec ? ec.message() : "not an absolute path: " + exe.string();
    return vl::fail(failed + ": cannot locate the executable through " + exe_link + ": " + cause);
  }
  const std::vector<std::string> candidates = module_candidates(exe.string(), kind);
  for (const auto& path : candidates) {
    // Passing ec keeps exists from throwing: a candidate that cannot be examined counts as absent
    // and the search goes on.
    if (std::filesystem::exists(path, ec)) return path;
  }
  std::string looked;
  for (const auto& path : candidates) looked += (looked.empty() ? "" : " or ") + path;
  return vl::fail(failed + ": no file at " + looked);
}

vl::Result<std::string> default_module_path(const ModuleKind& kind) { return find_module("/proc/self/exe", kind); }

vl::Result<const ModuleApi*> open_module(const std::string& path) { return open_as<ModuleApi>(path, kRequestModule); }

vl::Result<const LoginModuleApi*> open_login_module(const std::string& path) {
  return open_as<LoginModuleApi>(path, kLoginModule);
}

vl::Result<const ModuleApi*> load_module() { return load_as<ModuleApi>(kRequestModule); }

vl::Result<const LoginModuleApi*> load_login_module() { return load_as<LoginModuleApi>(kLoginModule); }

void set_module_path(std::string path) { set_path<ModuleApi>(std::move(path)); }

void set_login_module_path(std::string path) { set_path<LoginModuleApi>(std::move(path)); }

}  // namespace vl::net
