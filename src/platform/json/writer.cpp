#include "platform/json/writer.hpp"

#include <array>
#include <charconv>

namespace vl::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes below 0x80 that must be escaped.
constexpr std::array<bool, 128> make_ascii_escapes() {
  std::array<bool, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = t['\\'] = t['<'] = t['>'] = t['&'] = true;
  return t;
}
constexpr auto kAsciiEscapes = make_ascii_escapes();

void append_u_escape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

void append_ascii_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default: append_u_escape(out, c); return;
  }
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
size_t utf8_sequence_length(std::string_view s, size_t i, unsigned& code) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  size_t len;
  unsigned min;
  if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; code = b0 & 0x1F; min = 0x80; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; code = b0 & 0x0F; min = 0x800; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; code = b0 & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  size_t run_start = 0;
  size_t i = 0;
  auto flush_run = [&] { out.append(s.data() + run_start, i - run_start); };
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!kAsciiEscapes[c]) { ++i; continue; }
      flush_run();
      append_ascii_escape(out, c);
      run_start = ++i;
      continue;
    }
    unsigned code = 0;
    size_t len = utf8_sequence_length(s, i, code);
    if (len != 0 && code != 0x2028 && code != 0x2029) { i += len; continue; }
    flush_run();
    if (len == 0) {
      out += "\\ufffd";
      ++i;
    } else {
      append_u_escape(out, code);
      i += len;
    }
    run_start = i;
  }
  flush_run();
  out += '"';
}

void Writer::newline_indent(size_t level) {
  out_ += '\n';
  out_.append(level * static_cast<size_t>(indent_), ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_ += ',';
  if (indent_ > 0) newline_indent(counts_.size());
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  counts_.push_back(0);
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  counts_.push_back(0);
}

void Writer::close(char bracket) {
  size_t written = counts_.back();
  counts_.pop_back();
  if (indent_ > 0 && written > 0) newline_indent(counts_.size());
  out_ += bracket;
}

void Writer::end_object() { close('}'); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
  if (counts_.back()++ > 0) out_ += ',';
  if (indent_ > 0) newline_indent(counts_.size());
  append_quoted(out_, k);
  out_ += indent_ > 0 ? ": " : ":";
  after_key_ = true;
}

void Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
}

void Writer::number_text(std::string_view text) {
  before_value();
  out_ += text;
}

void Writer::int64(int64_t n) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, res.ptr);
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: null(); return;
    case Value::Kind::Bool: boolean(v.as_bool()); return;
    case Value::Kind::Number: number_text(v.number_text()); return;
    case Value::Kind::Raw: number_text(v.raw_text()); return;
    case Value::Kind::String: string(v.as_string()); return;
    case Value::Kind::Array:
      begin_array();
      for (const auto& item : v.as_array()) value(item);
      end_array();
      return;
    case Value::Kind::Object:
      begin_object();
      for (const auto& [k, member] : v.as_object()) {
        key(k);
        value(member);
      }
      end_object();
      return;
  }
}

std::string encode(const Value& v) { return encode_indented(v, 0); }

std::string encode_indented(const Value& v, int indent) {
  std::string out;
  Writer w(out, indent);
  w.value(v);
  return out;
}

}  // namespace vl::json
