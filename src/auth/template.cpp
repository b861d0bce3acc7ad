/*
 * Builds the login's result page from fixed HTML around one escaped message, the only part that
 * varies.
 */
#include "auth/template.hpp"

#include "platform/logging/logger.hpp"

namespace vl::auth {
namespace {

constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Login</title>\n"
    "</head>\n"
    "<body>\n"
    "<h1>";
constexpr std::string_view kPageTail =
    "</h1>\n"
    "<div id=\"app\"></div>\n"
    "<script>window.close()</script>\n"
    "</body>\n"
    "</html>\n";

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Working bytewise is enough: each replaced character is a single ASCII byte, so multibyte UTF-8
  // sequences pass through whole.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\0':
        // These are the UTF-8 bytes of U+FFFD, the replacement character.
        out += "\xEF\xBF\xBD";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string PageTemplate::render(std::string_view message) const {
  std::string page(kPageHead);
  // Callers pass plain text; a message already escaped would be escaped twice, "&amp;" becoming
  // "&amp;amp;".
  page += html_escape(message);
  page += kPageTail;
  return page;
}

PageTemplate getPageTemplate() {
  logging::debug("Building auth template", {});
  return PageTemplate{};
}

}  // namespace vl::auth
