#pragma once
// Double-quoted text with escapes, as in the program's error messages
// (`Unsupported Config Type "xml"`).

#include <string>
#include <string_view>

namespace vl::settings {

// Quotes `text`: " and \ escaped, \a \b \f \n \r \t \v, other control
// characters and invalid bytes as \xNN, other non-printable characters as
// \uNNNN or \UNNNNNNNN; printable non-ASCII characters stay as they are.
// Which characters are printable is decided by a small table of invisible
// and format characters, not by full Unicode data.
std::string go_quote(std::string_view text);

}  // namespace vl::settings
