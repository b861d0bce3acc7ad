#pragma once
// The JSON writer shared by command output, request bodies, the token file
// and log entries. Its escaping is fixed: "<", ">" and "&" as \u003c, \u003e
// and \u0026, U+2028/U+2029 escaped, invalid UTF-8 replaced by U+FFFD.
// Numbers are written as the program writes them (format_double).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"

namespace vl::json {

// Appends `s` to `out` as a quoted JSON string.
void append_quoted(std::string& out, std::string_view s);

// Streams JSON tokens into a string, compact (indent 0) or indented with
// `indent` spaces per level. Empty containers are written as {} and [].
class Writer {
 public:
  explicit Writer(std::string& out, int indent = 0) : out_(out), indent_(indent) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Goes on with an array whose "[" and first `written` elements another
  // writer wrote, so one long array can be written in pieces; its closing
  // bracket is left to whoever opened it.
  void continue_array(size_t written);
  // The key of the next object member.
  void key(std::string_view k);
  // The same, with the key already quoted (as `append_quoted` writes it).
  void quoted_key(std::string_view quoted);
  // A whole member in one step: its key already quoted and its value as
  // it is written (a quoted string, a number or a literal).
  void quoted_member(std::string_view quoted_key, std::string_view value_text);
  void string(std::string_view s);
  // A string known to be plain ASCII with nothing to escape (see
  // the writer's own), written between quotes as it stands.
  void plain_string(std::string_view s);
  // A number given as its literal text.
  void number_text(std::string_view text);
  // A string already quoted, as `append_quoted` writes it.
  void quoted_string(std::string_view quoted);
  void int64(int64_t n);
  void boolean(bool b);
  void null();
  void value(const Value& v);

  [[nodiscard]] int depth() const { return static_cast<int>(counts_.size()); }
  [[nodiscard]] int indent() const { return indent_; }

  // Once the text written reaches `limit` bytes, it is handed to `drain`
  // after the token that filled it, which takes it and leaves it empty: a
  // long value is then written in pieces of about that size.
  using DrainFn = void (*)(void* context, std::string& text);
  void drain_into(DrainFn drain, void* context, size_t limit) {
    drain_ = drain;
    drain_context_ = context;
    drain_limit_ = limit;
  }

 private:
  struct Separator;
  template <class Fill>
  void emit(const Separator& sep, size_t max, Fill fill);
  [[nodiscard]] Separator line_at(size_t level) const;
  Separator next_slot();
  Separator before_value();
  void literal(std::string_view text);
  void open(char bracket);
  void close(char bracket);

  std::string& out_;
  int indent_;
  std::vector<size_t> counts_;  // members or elements written per open container
  bool after_key_ = false;
  DrainFn drain_ = nullptr;
  void* drain_context_ = nullptr;
  size_t drain_limit_ = SIZE_MAX;
};

// Encodes a value compactly.
std::string encode(const Value& v);
// Encodes a value indented by `indent` spaces per level (no final newline).
std::string encode_indented(const Value& v, int indent);

// Number texts as the program writes them.

// The shortest text that reads back as `d`: plain decimal, with an
// exponent only below 1e-6 or from 1e21 on ("1e-7", "1e+21"). Not-a-number
// and infinities have no JSON form: they give "null".
std::string format_double(double d);

}  // namespace vl::json
