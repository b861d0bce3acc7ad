#pragma once
// The request module's only exported symbol.

#include "platform/net/module_api.hpp"

// Returns the module's static function table; see platform/net/module_api.hpp.
extern "C" const vl::net::ModuleApi* vl_net_module_entry();
