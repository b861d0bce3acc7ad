#pragma once
// What becomes of an answer. A command hands the runner a sink with the
// operation: printed as indented JSON, decoded into a value, handed on one
// element at a time, printed page by page, or written as raw text. Each
// sink has a fast path for the plain answer a service nearly always sends
// ({"data": {"<operation>": …}} alone, members in the order asked for),
// taken straight from the answer's text, and falls back to decoding the
// answer into its value, with the usual errors; both give the same output
// byte for byte. A sink serves one run unless it says otherwise.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/error.hpp"
#include "platform/base/output.hpp"
#include "platform/json/codec.hpp"
#include "platform/json/record.hpp"

namespace vl::gqlapi {
class DataStreamer;
}

namespace vl::gqlapi {

class GqlApi;
class Operation;

// Printed JSON is indented by four spaces.
inline constexpr int kPrintIndent = 4;

class Sink {
 public:
  virtual ~Sink() = default;

  // Called before the document is made.
  virtual vl::Status begin(const Operation& /*operation*/) { return {}; }
  // The value whose shape gives the document's selection, and into which an
  // answer the fast path does not take is decoded.
  virtual json::Ref value() = 0;
  // Offered the operation's member of a plain answer first; null when the
  // sink has no fast path.
  virtual gqlapi::DataStreamer* fast_path() { return nullptr; }
  // Called once the answer was read without error, by either path.
  virtual vl::Status end() = 0;

  // Whether the fast path took the last answer.
  [[nodiscard]] bool streamed() const { return streamed_; }

 private:
  friend class GqlApi;
  bool streamed_ = false;
};

// Decoded into a value, nothing printed.
class DecodeSink final : public Sink {
 public:
  explicit DecodeSink(json::Ref result) : result_(result) {}

  json::Ref value() override { return result_; }
  vl::Status end() override { return {}; }

 private:
  json::Ref result_;
};

class PrintStreamer;

// Printed to `out` as JSON indented by four spaces and a line feed. The fast
// path writes a plain answer straight from its text, held back until the
// whole value was taken; `result` must hold its zero value (an empty list
// counts as one for a non-null list), which a null answer prints.
class PrintSink final : public Sink {
 public:
  PrintSink(json::Ref result, vl::Output& out);
  ~PrintSink() override;

  json::Ref value() override { return result_; }
  gqlapi::DataStreamer* fast_path() override;
  vl::Status end() override;

 private:
  json::Ref result_;
  vl::Output& out_;
  std::unique_ptr<PrintStreamer> printer_;
};

class ElementStreamer;

// The part of ElementSink that knows nothing of the element's type.
class ElementSinkBase : public Sink {
 public:
  ~ElementSinkBase() override;
  gqlapi::DataStreamer* fast_path() override;

 protected:
  ElementSinkBase();
  // Each element of a plain answer is read into `element()`, then
  // `use_element()` is called; `forget()` undoes those calls when the
  // answer turns out other than plain partway. `expect(n)` comes once,
  // early, with about how many elements the answer holds.
  virtual json::Ref element() = 0;
  virtual void use_element() = 0;
  virtual void forget() = 0;
  virtual void expect(size_t elements) = 0;

 private:
  std::unique_ptr<ElementStreamer> streamer_;
};

// Handed on one element at a time: the value is a list of T, and `use` gets
// each element in order once the answer was read. The fast path reads a
// plain answer one element at a time, so the list is never held whole;
// `forget` is called when such an answer is then declined, and must undo
// what `use` did. Any other answer is read whole and then handed on.
// `expect`, when given, is told once, before most elements come, about how
// many the answer holds (estimated from the answer's length and its first
// elements on the fast path), so that room for what they leave is made once
// rather than grown step by step.
template <class T>
class ElementSink final : public ElementSinkBase {
 public:
  using Use = std::function<void(const T&)>;
  using Expect = std::function<void(size_t elements)>;

  ElementSink(Use use, std::function<void()> forget, Expect expect = nullptr)
      : use_(std::move(use)), forget_(std::move(forget)), expect_(std::move(expect)) {}

  json::Ref value() override { return json::ref(list_); }
  vl::Status end() override {
    if (streamed() || !list_) return {};
    expect(list_->size());
    for (const T& item : *list_) use_(item);
    return {};
  }

 protected:
  json::Ref element() override { return json::replacing(element_); }
  void use_element() override { use_(element_); }
  void forget() override { forget_(); }
  void expect(size_t elements) override {
    if (expect_) expect_(elements);
  }

 private:
  Use use_;
  std::function<void()> forget_;
  Expect expect_;
  json::List<T> list_;
  T element_{};
};

class TextStreamer;

// Raw text: the value is a record whose string member `text` is written to
// `out` as it stands, unquoted, then a line feed. The fast path takes the
// member's text from a plain answer ({"<key>": "…"} alone) without parsing
// the answer into a document, so a text of hundreds of megabytes is not
// held twice; the text is not copied again to add the line feed.
class TextSink final : public Sink {
 public:
  template <class R>
  TextSink(R& record, std::string R::*text, vl::Output& out) : TextSink(json::ref(record), record.*text, out) {}
  TextSink(json::Ref record, std::string& text, vl::Output& out);
  ~TextSink() override;

  json::Ref value() override { return record_; }
  gqlapi::DataStreamer* fast_path() override;
  vl::Status end() override;

 private:
  json::Ref record_;
  std::string& text_;
  vl::Output& out_;
  std::unique_ptr<TextStreamer> streamer_;
};

}  // namespace vl::gqlapi
