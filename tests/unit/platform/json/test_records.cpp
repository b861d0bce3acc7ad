#include "test_records.hpp"

namespace vl::json::testing {
namespace {

Status decode_count(Count& c, simdjson::dom::element e) {
  int64_t v = 0;
  if (e.get_int64().get(v) != simdjson::SUCCESS) return fail("bad count " + raw_text(e));
  c.v = v;
  return {};
}

void encode_count(const Count& c, Writer& w) { w.int64(c.v); }

}  // namespace

const TypeDesc& Count::json_type() {
  static const TypeDesc t = custom_scalar<Count>(&decode_count, &encode_count, "Count");
  return t;
}

const RecordDesc& Inner::describe() {
  static const RecordDesc d = record<Inner>("Inner", {
                                                         field<&Inner::Key>("key"),
                                                         field<&Inner::Negate>("negate", OmitEmpty),
                                                     });
  return d;
}

const RecordDesc& Sample::describe() {
  static const RecordDesc d = record<Sample>("Sample", {
                                                           field<&Sample::Name>("name"),
                                                           field<&Sample::Note>("note", OmitEmpty),
                                                           field<&Sample::Flag>("flag", OmitEmpty),
                                                           field<&Sample::Num>("num", OmitEmpty),
                                                           field<&Sample::Ratio>("ratio", OmitEmpty),
                                                           field<&Sample::Opt>("opt"),
                                                           field<&Sample::OptOmit>("opt_omit", OmitEmpty),
                                                           field<&Sample::Tags>("tags"),
                                                           field<&Sample::TagsOmit>("tags_omit", OmitEmpty),
                                                           field<&Sample::Counts>("counts", OmitEmpty),
                                                           field<&Sample::Child>("child", OmitEmpty),
                                                           field<&Sample::OptChild>("opt_child", OmitEmpty),
                                                           field<&Sample::Total>("total", OmitEmpty),
                                                           field<&Sample::When>("when", OmitEmpty),
                                                           field<&Sample::OptWhen>("opt_when"),
                                                           field<&Sample::Extra>("extra", OmitEmpty),
                                                           field<&Sample::MaybeItems>("maybe_items", OmitEmpty),
                                                           field<&Sample::Items>("items", OmitEmpty),
                                                           excluded<&Sample::Parent>(),
                                                       });
  return d;
}

const RecordDesc& Event::describe() {
  static const RecordDesc d = record<Event>("Event", {
                                                         field<&Event::Id>("id"),
                                                         field<&Event::Steps>("steps", OmitEmpty),
                                                     });
  return d;
}

const RecordDesc& Step::describe() {
  static const RecordDesc d = record<Step>("Step", {
                                                       field<&Step::Order>("order"),
                                                       field<&Step::Events>("events", OmitEmpty),
                                                   });
  return d;
}

}  // namespace vl::json::testing
