#include "platform/text/fold.hpp"

#include <locale.h>
#include <wctype.h>

#include "platform/text/utf8.hpp"

namespace vl::text {
namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The case mapping of the C library's UTF-8 locale, whatever locale the
// process runs in; null when the system lacks it (ASCII only then).
locale_t utf8_locale() {
  static const locale_t kLoc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return kLoc;
}

}  // namespace

bool equal_fold_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const locale_t loc = utf8_locale();
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += lower_ascii(text[i++]);
      continue;
    }
    const CodePoint cp = decode_utf8(text, i);
    if (!cp.valid || loc == nullptr) {
      out.append(text.substr(i, cp.length));
    } else {
      append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp.value), loc)));
    }
    i += cp.length;
  }
  return out;
}

}  // namespace vl::text
