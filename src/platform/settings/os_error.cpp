#include "platform/settings/os_error.hpp"

#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace vl::settings {

std::string errno_text(int err) {
  // strerrordesc_np is untranslated and thread-safe, unlike strerror.
  const char* desc = strerrordesc_np(err);
  std::string text = desc != nullptr ? desc : fmt::format("errno {}", err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Error os_error(std::string_view op, std::string_view path, int err) {
  // The path is typed or configured by the user: shown escaped.
  return make_error(fmt::format("{} {}: {}", op, text::printable_text(path), errno_text(err)));
}

}  // namespace vl::settings
