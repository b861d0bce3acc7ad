#include "gqlapi/sink.hpp"

#include <simdjson.h>

#include "errors/error.hpp"
#include "gqlapi/graphql_answer.hpp"
#include "gqlapi/pretty_print.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/answer.hpp"
#include "platform/json/text_read.hpp"
#include "platform/json/transcode.hpp"
#include "platform/json/writer.hpp"

namespace vl::gqlapi {
namespace {

// Pieces of about this size go to the spool.
constexpr size_t kPieceSize = 1u << 20;
// An element of the operation's list lies inside three containers of the
// answer (the answer, its "data" and the list), which count towards the
// nesting the whole answer may have.
constexpr size_t kEnclosing = 3;

}  // namespace

// Prints a plain answer's value straight from the answer's text, as reading
// it into its result and printing that would: no records are built. The text
// goes out only once the whole value was taken; until then it is held back
// in pieces (spilled to a temporary file when large), so memory stays near
// the size of the answer.
class PrintStreamer final : public gqlapi::DataStreamer {
 public:
  // `type` describes the result the value would be read into, which must
  // hold its zero value (an empty list counts as one for a non-null list).
  explicit PrintStreamer(const json::TypeDesc& type) : type_(type) {}

  bool take(json::Scanner& data, std::string_view /*answer*/) override {
    // A null answer prints the result as it started, which the usual
    // printing knows.
    if (data.peek() == 'n') return false;
    spool_ = std::make_unique<vl::Spool>();
    spooled_ = {};
    piece_.clear();
    piece_.reserve(kPieceSize + 4096);
    json::Writer w(piece_, kPrintIndent);
    w.drain_into(&PrintStreamer::drain, this, kPieceSize);
    // A spool that cannot hold the text (no room for its temporary file)
    // leaves the value to the usual printing, which needs none.
    return json::transcode(type_, data, w) && spooled_;
  }

  void drop() override {
    spool_.reset();
    piece_ = std::string();
  }

  // Prints the value taken, as the usual printing does.
  vl::Status print(vl::Output& out) {
    piece_ += '\n';
    vl::Status done = spool_->append(piece_);
    if (done) done = spool_->copy_to(out);
    drop();
    if (!done) return fail(errors::WithContext(done.error(), "Failed to pretty-print JSON"));
    return {};
  }

 private:
  static void drain(void* context, std::string& text) {
    auto& self = *static_cast<PrintStreamer*>(context);
    if (self.spooled_) self.spooled_ = self.spool_->append(text);
    text.clear();
  }

  const json::TypeDesc& type_;
  std::unique_ptr<vl::Spool> spool_;
  std::string piece_;
  vl::Status spooled_;
};

PrintSink::PrintSink(json::Ref result, vl::Output& out)
    : result_(result), out_(out), printer_(std::make_unique<PrintStreamer>(*result.type)) {}

PrintSink::~PrintSink() = default;

gqlapi::DataStreamer* PrintSink::fast_path() { return printer_.get(); }

vl::Status PrintSink::end() {
  if (streamed()) return printer_->print(out_);
  return gqlapi::PrettyPrint(result_, out_);
}

// Takes a plain answer whose value is a list one element at a time: each
// element is parsed alone and read into the caller's record as reading the
// whole list would read it, then handed on. The list is never held whole,
// nor the parse tree of more than one element. A null list, or anything the
// usual reading might read otherwise or refuse, is declined.
class ElementStreamer final : public gqlapi::DataStreamer {
 public:
  // Each element is read into `element` (a replacing reference), then `use`
  // is called; `forget` is called when a declined answer drops what `use`
  // was given.
  ElementStreamer(json::Ref element, std::function<void()> use, std::function<void()> forget,
                  std::function<void(size_t)> expect)
      : element_(element), use_(std::move(use)), forget_(std::move(forget)), expect_(std::move(expect)) {
    // Should this fail, every element fails to parse and the answer is
    // read the usual way.
    if (parser_.allocate(1u << 16, simdjson::DEFAULT_MAX_DEPTH - kEnclosing) != simdjson::SUCCESS) return;
  }

  bool take(json::Scanner& data, std::string_view answer) override {
    if (!data.consume('[')) return false;
    if (!data.consume(']')) {
      const char* first = data.position();
      size_t taken = 0;
      do {
        if (!take_element(data)) return false;
        if (++taken == kSampleElements) expect_(estimate(answer, first, data.position(), taken));
      } while (data.consume(','));
      if (!data.consume(']')) return false;
    }
    return true;
  }

  void drop() override { forget_(); }

 private:
  // An element in the plain form is read straight from its text; any
  // other is parsed alone and read from its parse tree, which gives the
  // usual result or refuses it.
  bool take_element(json::Scanner& data) {
    const json::Scanner start = data;
    if (json::refill_from_text(element_, data)) {
      use_();
      return true;
    }
    data = start;
    return take_parsed_element(data);
  }

  bool take_parsed_element(json::Scanner& data) {
    const char* start = data.position();
    if (!data.skip_value()) return false;
    const char* end = data.position();
    const std::string_view text(start, static_cast<size_t>(end - start));
    // The rest of the answer received so far serves as the parser's
    // padding, but for the last few elements, which are copied.
    const bool padded = static_cast<size_t>(data.end() - end) >= simdjson::SIMDJSON_PADDING;
    auto element = padded ? json::parse_answer_within(parser_, text) : json::parse_answer(parser_, text);
    if (!element || !json::decode(*element, element_)) return false;
    use_();
    return true;
  }

  // About how many elements a list holds that starts at `first` and
  // runs to near the answer's end, when `taken` of them end at `after`.
  static size_t estimate(std::string_view answer, const char* first, const char* after, size_t taken) {
    const auto rest = static_cast<size_t>(answer.data() + answer.size() - first);
    const auto sample = static_cast<size_t>(after - first);
    return sample == 0 ? taken : rest / sample * taken + rest % sample * taken / sample;
  }

  // Elements read before the estimate: enough to average out their sizes,
  // few enough that the room is made before most of them come.
  static constexpr size_t kSampleElements = 64;

  json::Ref element_;
  std::function<void()> use_;
  std::function<void()> forget_;
  std::function<void(size_t)> expect_;
  simdjson::dom::parser parser_;
};

ElementSinkBase::ElementSinkBase() = default;

ElementSinkBase::~ElementSinkBase() = default;

gqlapi::DataStreamer* ElementSinkBase::fast_path() {
  if (!streamer_) {
    streamer_ = std::make_unique<ElementStreamer>(
        element(), [this] { use_element(); }, [this] { forget(); }, [this](size_t n) { expect(n); });
  }
  return streamer_.get();
}

// Takes the record {"<key>": …} straight from its text when it is in the
// plain form, so a text of hundreds of megabytes is not also parsed into a
// document first. Any other form is declined and read the usual way.
class TextStreamer final : public gqlapi::DataStreamer {
 public:
  TextStreamer(std::string key, std::string& text) : key_(std::move(key)), text_(text) {}

  bool take(json::Scanner& data, std::string_view /*answer*/) override {
    if (data.consume_text("null")) return true;
    if (!data.consume('{')) return false;
    if (data.consume('}')) return true;
    const json::StringToken key = data.string_token();
    if (key.text.empty() || key.content() != key_ || !data.consume(':')) return false;
    if (!data.consume_text("null") && !take_text(data)) return false;
    return data.consume('}');
  }
  void drop() override { text_.clear(); }

 private:
  bool take_text(json::Scanner& data) {
    const json::StringToken value = data.string_token();
    if (value.text.empty()) return false;
    std::string scratch;
    // Decoding escapes never lengthens the text; sized once, the text is
    // not copied again and again while it grows.
    if (!value.plain) scratch.reserve(value.text.size());
    std::string_view text;
    if (!json::decode_string(value, scratch, text)) return false;
    if (text.data() == scratch.data()) {
      text_ = std::move(scratch);
    } else {
      text_.assign(text);
    }
    return true;
  }

  std::string key_;
  std::string& text_;
};

namespace {

// The JSON key of the member of `record` that lives at `member`; "" when
// none does.
std::string key_of(json::Ref record, const void* member) {
  if (record.type->record == nullptr) return "";
  for (const json::FieldDesc& field : record.type->record().fields) {
    if (field.in_json() && field.member(record.ptr) == member) return field.key;
  }
  return "";
}

}  // namespace

TextSink::TextSink(json::Ref record, std::string& text, vl::Output& out) : record_(record), text_(text), out_(out) {
  std::string key = key_of(record, &text);
  if (!key.empty()) streamer_ = std::make_unique<TextStreamer>(std::move(key), text);
}

TextSink::~TextSink() = default;

gqlapi::DataStreamer* TextSink::fast_path() { return streamer_.get(); }

vl::Status TextSink::end() {
  VL_TRY(out_.write(text_));
  return out_.write("\n");
}

}  // namespace vl::gqlapi
