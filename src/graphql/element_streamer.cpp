#include "graphql/element_streamer.hpp"

#include "platform/json/answer.hpp"
#include "platform/json/codec.hpp"

namespace vl::graphql {
namespace {

// An element of the operation's list lies inside three containers of the
// answer (the answer, its "data" and the list), which count towards the
// nesting the whole answer may have.
constexpr size_t kEnclosing = 3;

}  // namespace

ElementStreamer::ElementStreamer(json::Ref element, std::function<void()> use, std::function<void()> forget)
    : element_(element), use_(std::move(use)), forget_(std::move(forget)) {
  // Should this fail, every element fails to parse and the answer is
  // read the usual way.
  if (parser_.allocate(1u << 16, simdjson::DEFAULT_MAX_DEPTH - kEnclosing) != simdjson::SUCCESS) return;
}

bool ElementStreamer::take_element(json::Scanner& data) {
  const char* start = data.position();
  if (!data.skip_value()) return false;
  const char* end = data.position();
  const std::string_view text(start, static_cast<size_t>(end - start));
  // The rest of the answer serves as the parser's padding, but for the
  // last few elements, which are copied.
  const bool padded = static_cast<size_t>(answer_end_ - end) >= simdjson::SIMDJSON_PADDING;
  auto element = padded ? json::parseAnswerWithin(parser_, text) : json::parseAnswer(parser_, text);
  if (!element || !json::decode(*element, element_)) return false;
  use_();
  return true;
}

bool ElementStreamer::take(json::Scanner& data, std::string_view answer) {
  taken_ = false;
  answer_end_ = answer.data() + answer.size();
  if (!data.consume('[')) return false;
  if (!data.consume(']')) {
    do {
      if (!take_element(data)) return false;
    } while (data.consume(','));
    if (!data.consume(']')) return false;
  }
  taken_ = true;
  return true;
}

void ElementStreamer::drop() {
  taken_ = false;
  forget_();
}

}  // namespace vl::graphql
