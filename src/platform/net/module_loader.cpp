#include "platform/net/module_loader.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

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

std::string DefaultModulePath() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  std::string exe = n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
  auto slash = exe.rfind('/');
  std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
  return dir + "/" + kModuleFileName;
}

vl::Result<const ModuleApi*> OpenModule(const std::string& path) {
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

vl::Result<const ModuleApi*> LoadModule() {
  LoaderState& s = state();
  if (const ModuleApi* api = s.api.load(std::memory_order_acquire)) return api;
  std::lock_guard lock(s.mutex);
  if (const ModuleApi* api = s.api.load(std::memory_order_relaxed)) return api;
  std::string path = s.path ? *s.path : DefaultModulePath();
  auto api = OpenModule(path);
  if (api) s.api.store(*api, std::memory_order_release);
  return api;
}

void SetModulePath(std::string path) {
  LoaderState& s = state();
  std::lock_guard lock(s.mutex);
  s.path = std::move(path);
}

}  // namespace vl::net
