#pragma once
// The result page shown in the browser at the end of a login.

#include <string>
#include <string_view>

namespace vl::auth {

inline constexpr std::string_view kLoginSucceededMessage = "Login process complete, you can now close this window";
// Shown to a second copy of the redirect, which changes nothing.
inline constexpr std::string_view kLoginAlreadyCompletedMessage =
    "Login process already completed, you can now close this window";
inline constexpr std::string_view kLoginFailedMessage = "Login process failed, please contact Veltrane support";

// The parsed page template named "template.html": an HTML5 document whose
// heading shows the message, HTML-escaped, followed by an empty element
// with id "app" and a script that closes the tab.
class PageTemplate {
 public:
  [[nodiscard]] std::string render(std::string_view message) const;
};

// Returns the result page template.
PageTemplate getPageTemplate();

// Escapes `text` for use in HTML element content and attribute values.
std::string html_escape(std::string_view text);

}  // namespace vl::auth
