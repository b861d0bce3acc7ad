#pragma once
// Writes JSON text straight to a writer as a described value, without
// reading it into records first. Only the plain form a GraphQL service
// sends is taken: each member at most once under its exact key, with the
// JSON type it expects. Members usually come in the order they are
// described (the order they were asked for) and are written as they come;
// a record whose members come in another order has each written apart as
// it comes, then put in described order. What is written is then byte for byte what a
// replacing read of the text and writing the result give. Any other form is
// declined (false): the writer then holds part of the value, which the
// caller drops before reading the text the usual way.

#include <cstddef>
#include <cstdint>

#include "platform/json/desc.hpp"
#include "platform/json/scanner.hpp"
#include "platform/json/writer.hpp"

namespace vl::json {

// Writes the value that comes next in `in` as a value of type `type`.
[[nodiscard]] bool transcode(const TypeDesc& type, Scanner& in, Writer& w);

// The elements of a page written: those at positions first to last - 1.
// The others are passed over unchecked (another call writes them).
struct ElementRange {
  size_t first = 0;
  size_t last = SIZE_MAX;
};

// What a page's list held, and where its elements lie in the text.
struct PageList {
  size_t count = 0;
  const char* first = nullptr;        // the first element's text
  const char* after_range = nullptr;  // the text of the first element after the range, if any
};

// Takes the page that comes next in `in`, a record of type `rd`: the elements of
// its list member in `range` are written to `w` as elements of the array
// `w` has open; its string members are read into `record` as a replacing
// read would. The list member of `record` is left as it is. Records with
// members of other kinds are declined.
[[nodiscard]] bool transcode_page(const RecordDesc& rd, Scanner& in, void* record, Writer& w, ElementRange range,
                                  PageList& list);

}  // namespace vl::json
