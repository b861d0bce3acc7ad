#pragma once
// Reading a GraphQL answer: the envelope {"data": …, "errors": […]}, its
// members in any order, read as the text goes by. "data" goes to the
// caller's reader; the first entry of "errors" or an unexpected HTTP
// status becomes the error. Only the answer's first JSON value counts: what
// follows it is ignored.

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/json/reader.hpp"

namespace vl::gqlapi {

// An answer nested deeper than this is refused ("exceeded max depth").
inline constexpr size_t kAnswerDepth = 1024;

// Reads the value of the answer's "data" member, each time it comes (a
// null one is passed over).
using DataReader = std::function<vl::Status(json::Reader& data)>;

// Reads `body`, an answer that came with HTTP status `status`: an error
// unless it decodes and holds no error and the status is 200. When it
// decodes, a fault in the text wins over a value of the wrong type; a
// value of the wrong type wins over the errors the answer holds. With an
// `arrival`, the answer is still arriving into `body`'s bytes, none of
// which are there yet.
vl::Status read_answer(long status, std::string_view body, const DataReader& data, json::Arrival* arrival = nullptr);

}  // namespace vl::gqlapi
