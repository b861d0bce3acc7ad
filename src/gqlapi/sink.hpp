#pragma once
// What becomes of an answer. A command hands the runner a sink with the
// operation: printed as indented JSON, decoded into a value, handed on one
// element at a time, printed page by page, or written as raw text. The
// sink reads the operation's member of the answer as the answer is read;
// a list is read one element at a time, each element read into a fresh
// value and dropped once it is printed or handed on, so the list is never
// held whole, whatever the form of the answer. Nothing is printed before
// the whole answer was accepted. A sink serves one run unless it says
// otherwise. Also PrettyPrint, which prints a command's result the same way.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/error.hpp"
#include "platform/base/output.hpp"
#include "platform/json/codec.hpp"

namespace vl::gqlapi {

class Operation;

// Printed JSON is indented by four spaces.
inline constexpr int kPrintIndent = 4;
// Printed text goes to held-back output in pieces of about this size.
inline constexpr size_t kHeldPieceSize = 1u << 20;

class Sink {
 public:
  virtual ~Sink() = default;

  // Called before the document is made.
  virtual vl::Status begin(const Operation& /*operation*/) { return {}; }
  // The value whose shape gives the document's selection.
  virtual json::Ref value() = 0;
  // Reads the operation's member of the answer's "data", each time it
  // comes (not when null); by default into `value()`.
  virtual vl::Status read(json::Reader& in) { return json::decode(in, value()); }
  // The answer failed (or is tried again): what `read` did is void.
  virtual void drop() {}
  // Called once the answer was read without error.
  virtual vl::Status end() = 0;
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

class HeldList;

// Printed to `out` as JSON indented by four spaces and a line feed, once the
// whole answer was accepted; `result` holds its zero value, which an answer
// without the value prints. A list is printed one element at a time to
// held-back output (kept in memory while small, then in a temporary file).
class PrintSink final : public Sink {
 public:
  PrintSink(json::Ref result, vl::Output& out);
  ~PrintSink() override;

  json::Ref value() override { return result_; }
  vl::Status read(json::Reader& in) override;
  void drop() override;
  vl::Status end() override;

 private:
  json::Ref result_;
  vl::Output& out_;
  std::unique_ptr<HeldList> list_;  // for a list result
};

// Handed on one element at a time: the value is a list of T, and `use` gets
// each element in order as it is read; the list is never held whole. When
// the answer then fails, or holds the list again (the last of a repeated
// key wins), `forget` is called, and must undo what `use` did.
template <class T>
class ElementSink final : public Sink, private json::ElementUse {
 public:
  using Use = std::function<void(const T&)>;

  ElementSink(Use use, std::function<void()> forget) : use_(std::move(use)), forget_(std::move(forget)) {}

  json::Ref value() override { return json::ref(list_); }
  vl::Status read(json::Reader& in) override { return json::decode_elements(in, value(), &list_, *this); }
  void drop() override { restart(false); }
  vl::Status end() override { return {}; }

 private:
  vl::Status restart(bool /*null*/) override {
    if (used_) forget_();
    used_ = false;
    return {};
  }
  vl::Status use(const void* element) override {
    used_ = true;
    use_(*static_cast<const T*>(element));
    return {};
  }

  Use use_;
  std::function<void()> forget_;
  json::List<T> list_;
  bool used_ = false;
};

// Raw text: the value is a record whose string member `text` is written to
// `out` as it stands, unquoted, then a line feed. The member is read
// straight from the answer into `text`, so a text of hundreds of megabytes
// is held once beside the answer.
class TextSink final : public Sink {
 public:
  template <class R>
  TextSink(R& record, std::string R::*text, vl::Output& out) : TextSink(json::ref(record), record.*text, out) {}
  TextSink(json::Ref record, std::string& text, vl::Output& out) : record_(record), text_(text), out_(out) {}

  json::Ref value() override { return record_; }
  vl::Status end() override;

 private:
  json::Ref record_;
  std::string& text_;
  vl::Output& out_;
};

// Command results as JSON indented by four spaces.

// Writes `data` as indented JSON and a newline to `out`.
vl::Status PrettyPrint(json::Ref data, vl::Output& out);

template <class T>
vl::Status PrettyPrint(const T& data, vl::Output& out) {
  return PrettyPrint(json::ref(const_cast<T&>(data)), out);
}

}  // namespace vl::gqlapi
