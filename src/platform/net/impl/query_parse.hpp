#pragma once
// Parsing of URL query strings the way HTML forms encode them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/local_server.hpp"

namespace vl::net::impl {

// Decodes %XX escapes, and "+" as a blank; none when an escape is malformed.
std::optional<std::string> decode_query_component(std::string_view text);

// Splits "a=1&b=2&a=3" into its pairs in order, every occurrence kept. A name
// without "=" has an empty value; empty pieces are skipped; a piece holding
// ";" or a malformed escape is dropped rather than guessed at.
std::vector<QueryParam> parse_query(std::string_view raw);

}  // namespace vl::net::impl
