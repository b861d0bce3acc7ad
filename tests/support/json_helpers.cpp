/*
 * Parses JSON text into a tree of nodes and writes it back in one compact form, so that texts
 * differing only in white space or string escapes become equal strings. Each public function
 * parses its text afresh, shares no state with the others and passes a parse error on to its
 * caller. Looking up a member or listing keys needs an object at the top level. Numbers keep their
 * spelling, so 1.0 and 1 count as different.
 */
#include "support/json_helpers.hpp"

#include <charconv>
#include <memory>

namespace vl::testing {
namespace {

// A JSON value as the helpers need it: scalars as their compact text,
// containers with their members in the order they came. A reader of its
// own, so the tests judge the program's output with code not under test.
struct Node {
  enum class Kind { Scalar, String, Array, Object } kind = Kind::Scalar;
  std::string text;               // a scalar's text, a string's decoded content
  std::vector<std::string> keys;  // an object's keys, each the key of the item at its place
  std::vector<Node> items;        // an array's elements, an object's member values
};

// Recursive descent over one text, with i_ as the read position that all methods share and
// advance. It is never reset, so a parser serves for one call of whole().
class MiniParser {
 public:
  explicit MiniParser(std::string_view s) : s_(s) {}

  Result<Node> whole() {
    VL_TRY_ASSIGN(Node n, value(0));
    space();
    // Without this check, text such as {} {} would pass as its first value alone.
    if (i_ != s_.size()) return bad("data after the value");
    return n;
  }

 private:
  std::unexpected<Error> bad(std::string_view what) const {
    return fail("invalid JSON: " + std::string(what) + " at offset " + std::to_string(i_));
  }
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool take(char c) {
    space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  Result<Node> value(int depth) {
    // The outermost value has depth 0 and one at depth 2001 is refused, which keeps the recursion
    // here and in compact() bounded.
    if (depth > 2000) return bad("nesting too deep");
    space();
    if (i_ >= s_.size()) return bad("end of input");
    Node n;
    const char c = s_[i_];
    if (c == '{' || c == '[') return container(depth);
    if (c == '"') {
      n.kind = Node::Kind::String;
      VL_TRY_ASSIGN(n.text, string());
      return n;
    }
    // Takes the longest run of characters that occur in numbers, true, false and null. Input such
    // as ? gives an empty run, which is neither a number nor one of the words and is refused
    // below.
    const size_t start = i_;
    while (i_ < s_.size() && std::string_view("+-.0123456789eEtrufalsn").find(s_[i_]) != std::string_view::npos) ++i_;
    n.text = std::string(s_.substr(start, i_ - start));
    const bool number = !n.text.empty() && (n.text[0] == '-' || (n.text[0] >= '0' && n.text[0] <= '9'));
    if (!number && n.text != "true" && n.text != "false" && n.text != "null") return bad("not a value");
    return n;
  }

  Result<Node> container(int depth) {
    Node n;
    const bool object = s_[i_++] == '{';
    n.kind = object ? Node::Kind::Object : Node::Kind::Array;
    // An empty container must be settled here, because the loop below demands a member on every
    // pass. For the same reason [1,] is an error: after the comma a value has to follow.
    if (take(object ? '}' : ']')) return n;
    do {
      if (object) {
        space();
        // string() skips its first character unchecked, so the opening quote has to be confirmed
        // before the call.
        if (i_ >= s_.size() || s_[i_] != '"') return bad("no key");
        VL_TRY_ASSIGN(std::string key, string());
        if (!take(':')) return bad("no colon");
        VL_TRY_ASSIGN(Node v, value(depth + 1));
        // Keys and items grow together, so keys[i] always names items[i]. A repeated key is kept
        // each time it occurs.
        n.keys.push_back(std::move(key));
        n.items.push_back(std::move(v));
      } else {
        VL_TRY_ASSIGN(Node v, value(depth + 1));
        n.items.push_back(std::move(v));
      }
    } while (take(','));
    if (!take(object ? '}' : ']')) return bad("container not closed");
    return n;
  }

  // Expects i_ on the opening quote and leaves it just past the closing one. Bytes outside escapes
  // are copied unchanged, so UTF-8 text passes through as it came.
  Result<std::string> string() {
    std::string out;
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      if (s_[i_] != '\\') {
        out += s_[i_++];
        continue;
      }
      if (++i_ >= s_.size()) break;
      const char e = s_[i_++];
      const std::string_view simple = "\"\\/bfnrt";
      const std::string_view meant = "\"\\/\b\f\n\r\t";
      // The two tables run in parallel: the letter n is at index 5 of the first, and index 5 of
      // the second holds the newline.
      if (const size_t k = simple.find(e); k != std::string_view::npos) {
        out += meant[k];
        continue;
      }
      if (e != 'u' || i_ + 4 > s_.size()) return bad("bad escape");
      unsigned cp = 0;
      // from_chars stops at the first character that is no hex digit, so only an end pointer four
      // characters on proves that all four were digits; 12G4 would stop after two.
      if (std::from_chars(s_.data() + i_, s_.data() + i_ + 4, cp, 16).ptr != s_.data() + i_ + 4) {
        return bad("bad \\u escape");
      }
      i_ += 4;
      if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
        unsigned low = 0;
        std::from_chars(s_.data() + i_ + 2, s_.data() + i_ + 6, low, 16);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 + 0xF400 +
          // 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i_ += 6;
        }
      }
      append_utf8(out, cp);
    }
    if (i_ >= s_.size()) return bad("string not closed");
    ++i_;
    return out;
  }

  // Each continuation byte carries six bits of the code point, the lead byte the rest: U+00E9
  // becomes C3 A9.
  static void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string_view s_;
  size_t i_ = 0;
};

// A string with only the escapes JSON requires.
void quote(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void compact(std::string& out, const Node& n) {
  switch (n.kind) {
    case Node::Kind::Scalar:
      out += n.text;
      return;
    case Node::Kind::String:
      quote(out, n.text);
      return;
    case Node::Kind::Array:
      out += '[';
      for (size_t i = 0; i < n.items.size(); ++i) {
        if (i > 0) out += ',';
        compact(out, n.items[i]);
      }
      out += ']';
      return;
    case Node::Kind::Object:
      out += '{';
      for (size_t i = 0; i < n.keys.size(); ++i) {
        if (i > 0) out += ',';
        quote(out, n.keys[i]);
        out += ':';
        compact(out, n.items[i]);
      }
      out += '}';
      return;
  }
}

std::string compact(const Node& n) {
  std::string out;
  compact(out, n);
  return out;
}

// The whole text is parsed first, so an error behind the wanted member still fails the lookup. The
// first match wins: key a of {"a":1,"a":2} gives 1.
Result<Node> member(std::string_view text, std::string_view key) {
  VL_TRY_ASSIGN(Node root, MiniParser(text).whole());
  if (root.kind != Node::Kind::Object) return fail("top-level JSON value is not an object");
  for (size_t i = 0; i < root.keys.size(); ++i) {
    if (root.keys[i] == key) return std::move(root.items[i]);
  }
  return fail("no member \"" + std::string(key) + "\"");
}

}  // namespace

Result<std::string> compact_json(std::string_view text) {
  VL_TRY_ASSIGN(const Node root, MiniParser(text).whole());
  return compact(root);
}

Result<std::string> json_member(std::string_view text, std::string_view key) {
  VL_TRY_ASSIGN(const Node value, member(text, key));
  return compact(value);
}

Result<std::string> json_string_member(std::string_view text, std::string_view key) {
  VL_TRY_ASSIGN(const Node value, member(text, key));
  if (value.kind != Node::Kind::String) return fail("member \"" + std::string(key) + "\" is not a string");
  // This is the decoded content, without the quotes and escapes that json_member would give.
  return value.text;
}

Result<std::vector<std::string>> json_string_list_member(std::string_view text, std::string_view key) {
  VL_TRY_ASSIGN(const Node value, member(text, key));
  std::vector<std::string> out;
  // A scalar has no items and so gives an empty result, whereas a missing key has already returned
  // an error.
  for (const Node& item : value.items) {
    if (item.kind == Node::Kind::String) out.push_back(item.text);
  }
  return out;
}

Result<std::vector<std::string>> json_keys(std::string_view text) {
  VL_TRY_ASSIGN(const Node root, MiniParser(text).whole());
  if (root.kind != Node::Kind::Object) return fail("top-level JSON value is not an object");
  return root.keys;
}

::testing::AssertionResult json_equal(std::string_view actual, std::string_view expected) {
  auto a = compact_json(actual);
  auto e = compact_json(expected);
  // Text that failed to parse has no compact form, so the message quotes it raw.
  if (!a) return ::testing::AssertionFailure() << "actual: " << a.error().message() << "\n" << actual;
  if (!e) {
    return ::testing::AssertionFailure() << "expected: " << e.error().message() << "\n" << expected;
  }
  if (*a == *e) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "JSON differs\n  actual:   " << *a << "\n  expected: " << *e;
}

}  // namespace vl::testing
