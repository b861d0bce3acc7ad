#pragma once
// The HCL form of the settings, one attribute per key, keys sorted:
//
//   api-host = "https://example.net/"
//   extra = {
//     a = 1
//   }
//   list = ["a", 2, { b = true }]
//
// Keys that are identifiers are bare, others quoted. Texts are strings
// ("${" and "%{" doubled so they are not templates); plain scalars of the
// file that denote null, a boolean or a finite number keep their type.

#include <string>

#include "platform/settings/tree.hpp"

namespace vl::settings {

std::string to_hcl(const Mapping& settings);

}  // namespace vl::settings
