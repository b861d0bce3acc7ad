#pragma once
// Errors of operations on the files the user names (configuration files,
// input files), in the form users of the program know from the operating
// system: "<op> <path>: <reason>", e.g.
// "open /home/u/x.yml: no such file or directory".

#include <string_view>

#include "platform/base/error.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

// os_error with the reason in lower case and the path escaped: it is typed
// or configured by the user.
inline Error file_error(std::string_view op, std::string_view path, int err) {
  return os_error(op, text::printable_text(path), err, OsReason::LowerCase);
}

}  // namespace vl::settings
