/*
 * Builds the JSON descriptions of the test records: tables pairing members with their JSON names
 * and options, and a read and write function for one custom scalar. A description is made on the
 * first call of its function and kept in a local static, so later calls return the same object by
 * reference. The scalar is read from its raw token text and must be a whole 64-bit integer.
 */
#include "test_records.hpp"

#include <charconv>

namespace vl::json::testing {
namespace {

// Count is assigned only after both checks have passed, so a refused token leaves its old value in
// place. A quoted "12" is refused because the quote is part of the raw text, and null because it
// has no digit.
Status decode_count(Count& c, Reader& in) {
  VL_TRY_ASSIGN(const std::string_view raw, in.raw());
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  // The end pointer must be checked as well as the error: for 1.5 from_chars reports success with
  // 1 and stops at the point. A number beyond int64_t, such as 9223372036854775808, is caught by
  // the error code instead.
  if (ec != std::errc() || end != raw.data() + raw.size()) return fail("bad count " + std::string(raw));
  c.v = v;
  return {};
}

void encode_count(const Count& c, Writer& w) { w.int64(c.v); }

}  // namespace

const TypeDesc& Count::json_type() {
  static const TypeDesc kT = custom_scalar<Count>(&decode_count, &encode_count, "Count");
  return kT;
}

// The strings are the JSON names, so a C++ member such as Key can be renamed without changing the
// text.
const RecordDesc& Inner::describe() {
  static const RecordDesc kD = record<Inner>("Inner", {
                                                          field<&Inner::Key>("key"),
                                                          field<&Inner::Negate>("negate", OmitEmpty),
                                                      });
  return kD;
}

// opt and opt_omit share a type, as do tags and tags_omit, so the same kind of member is covered
// both with and without OmitEmpty.
const RecordDesc& Sample::describe() {
  static const RecordDesc kD = record<Sample>("Sample", {
                                                            field<&Sample::Name>("name"),
                                                            field<&Sample::note>("note", OmitEmpty),
                                                            field<&Sample::Flag>("flag", OmitEmpty),
                                                            field<&Sample::num>("num", OmitEmpty),
                                                            field<&Sample::ratio>("ratio", OmitEmpty),
                                                            field<&Sample::opt>("opt"),
                                                            field<&Sample::opt_omit>("opt_omit", OmitEmpty),
                                                            field<&Sample::tags>("tags"),
                                                            field<&Sample::tags_omit>("tags_omit", OmitEmpty),
                                                            field<&Sample::counts>("counts", OmitEmpty),
                                                            field<&Sample::child>("child", OmitEmpty),
                                                            field<&Sample::opt_child>("opt_child", OmitEmpty),
                                                            field<&Sample::total>("total", OmitEmpty),
                                                            field<&Sample::when>("when", OmitEmpty),
                                                            field<&Sample::opt_when>("opt_when"),
                                                            field<&Sample::extra>("extra", OmitEmpty),
                                                            field<&Sample::maybe_items>("maybe_items", OmitEmpty),
                                                            field<&Sample::items>("items", OmitEmpty),
                                                            excluded<&Sample::parent>(),
                                                        });
  return kD;
}

// Defined here and not in the header because Step is still an incomplete type where Event is
// declared.
const RecordDesc& Event::describe() {
  static const RecordDesc kD = record<Event>("Event", {
                                                          field<&Event::id>("id"),
                                                          field<&Event::Steps>("steps", OmitEmpty),
                                                      });
  return kD;
}

// Step leads back to Event through its list. Building kD must not call this function again, since
// re-entering the initialization of a local static is undefined behaviour.
const RecordDesc& Step::describe() {
  static const RecordDesc kD = record<Step>("Step", {
                                                        field<&Step::Order>("order"),
                                                        field<&Step::Events>("events", OmitEmpty),
                                                    });
  return kD;
}

}  // namespace vl::json::testing
