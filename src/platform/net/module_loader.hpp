#pragma once
// Loads the network module on first use: a run that sends no request never
// pays for loading libcurl and OpenSSL.

#include <string>

#include "platform/base/error.hpp"
#include "platform/net/module_api.hpp"

namespace vl::net {

// The module's table, loading it on the first call. Thread-safe. A success
// is kept for the rest of the run; a failure is reported as
// "failed to load network module <path>: <cause>" and tried again next time.
vl::Result<const ModuleApi*> LoadModule();

// Uses `path` instead of the file beside the executable for later loads.
// Has no effect once the module is loaded.
void SetModulePath(std::string path);

// The directory of the running executable + "/vl-mendora-net.so".
std::string DefaultModulePath();

// Opens the module at `path` and checks its interface version, without
// caching. Never unloads it again: its objects may live until the end.
vl::Result<const ModuleApi*> OpenModule(const std::string& path);

}  // namespace vl::net
