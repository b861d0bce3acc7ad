#pragma once
// The login module's only exported symbol.

#include "platform/net/module_api.hpp"

// Returns the module's static function table; see platform/net/module_api.hpp.
extern "C" const vl::net::LoginModuleApi* vl_login_module_entry();
