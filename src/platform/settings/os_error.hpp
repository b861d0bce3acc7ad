#pragma once
// Errors of file operations in the form users of the program know from the
// operating system: "<op> <path>: <reason>", e.g.
// "open /home/u/x.yml: no such file or directory".

#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::settings {

// The reason text of an errno value, in English, starting in lower case.
std::string errno_text(int err);

// "<op> <path>: <reason of err>".
Error os_error(std::string_view op, std::string_view path, int err);

}  // namespace vl::settings
