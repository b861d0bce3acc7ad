#pragma once
// Unpadded base64url (RFC 4648, section 5), the form of PKCE values.

#include <string>
#include <string_view>

namespace vl::auth {

// Encodes `bytes` with the alphabet A-Z a-z 0-9 - _ and no "=" padding.
std::string base64url_encode(std::string_view bytes);

}  // namespace vl::auth
