#pragma once
// Loads the network modules on first use: a run that sends no request never
// pays for loading libcurl and OpenSSL, and only a browser login loads the
// login module's redirect server.

#include <string>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/net/module_api.hpp"

namespace vl::net {

// What tells one module from the other: the word its errors use, its file
// and its entry symbol.
struct ModuleKind {
  const char* what;
  const char* file_name;
  const char* entry_symbol;
};

inline constexpr ModuleKind kRequestModule{"network module", kModuleFileName, kModuleEntrySymbol};
inline constexpr ModuleKind kLoginModule{"login module", kLoginModuleFileName, kLoginModuleEntrySymbol};

// The module's table, loading it on the first call. Thread-safe. A success
// is kept for the rest of the run; a failure is reported as
// "failed to load network module <path>: <cause>" (or, when there is no
// file to load, with the paths looked at) and tried again next time.
vl::Result<const ModuleApi*> load_module();

// The same for the login module ("failed to load login module ...").
vl::Result<const LoginModuleApi*> load_login_module();

// Uses `path` instead of the file found from the executable for later
// loads. Has no effect once the module is loaded.
void set_module_path(std::string path);
void set_login_module_path(std::string path);

// Where a module is looked for, in this order: beside the executable (a
// build tree) and in the installed layout (the build's VL_NET_INSTALLED_MODULE_DIR,
// relative to the executable's directory).
std::vector<std::string> module_candidates(const std::string& exe_path, const ModuleKind& kind = kRequestModule);

// The first existing candidate for the executable that the symbolic link
// `exe_link` points to. Fails when the link cannot be read (the working
// folder is never a fallback) or when no candidate exists, naming the paths
// looked at.
vl::Result<std::string> find_module(const std::string& exe_link, const ModuleKind& kind = kRequestModule);

// FindModule for the running executable (/proc/self/exe).
vl::Result<std::string> default_module_path(const ModuleKind& kind = kRequestModule);

// Opens the module at `path` and checks its interface version, without
// caching. Never unloads it again: its objects may live until the end.
vl::Result<const ModuleApi*> open_module(const std::string& path);
vl::Result<const LoginModuleApi*> open_login_module(const std::string& path);

}  // namespace vl::net
