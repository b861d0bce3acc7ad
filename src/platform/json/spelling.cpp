#include "platform/json/spelling.hpp"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace vl::json {
namespace {

// Elements are read on the thread that parsed them; each thread notes the
// spellings of the documents its parsers hold now.
struct Spelling {
  std::string decoded;  // guards against a pointer of another document
  std::string source;
};
using Spellings = std::unordered_map<const char*, Spelling>;
thread_local std::unordered_map<const simdjson::dom::parser*, Spellings> noted;

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

// The character a "\u00XY" escape at `at` stands for, if it is a digit or
// a sign; otherwise 0.
char escaped_number_char(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text.compare(at, 4, "\\u00") != 0) return 0;
  const char hi = text[at + 4];
  const char lo = static_cast<char>(text[at + 5] | 0x20);  // hex digits in either case
  if (hi == '3' && lo >= '0' && lo <= '9') return lo;
  if (hi == '2' && (lo == 'b' || lo == 'd')) return lo == 'b' ? '+' : '-';
  return 0;
}

// Could the text hold such a string at all? Most answers hold no "\u00".
bool may_hold_escaped_numbers(std::string_view text) {
  for (size_t at = 0; (at = text.find("\\u00", at)) != std::string_view::npos; at += 4) {
    if (escaped_number_char(text, at) != 0) return true;
  }
  return false;
}

// Passes over the string literal opening at `at`; true when it holds an
// escape and every character it stands for is a digit or a sign.
bool escaped_number_literal(std::string_view text, size_t& at) {
  bool escaped = false;
  bool number = true;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\') {
      number = number && is_number_char(text[at]);
      continue;
    }
    escaped = true;
    number = number && escaped_number_char(text, at) != 0;
    at += text.compare(at, 2, "\\u") == 0 ? 5 : 1;
  }
  ++at;  // the closing quote
  return escaped && number;
}

// The ordinals (in text order, keys counted) and spellings of such strings.
std::vector<std::pair<size_t, std::string_view>> find_literals(std::string_view text) {
  std::vector<std::pair<size_t, std::string_view>> found;
  size_t ordinal = 0;
  for (size_t at = 0; (at = text.find('"', at)) != std::string_view::npos; ++ordinal) {
    const size_t start = at;
    if (escaped_number_literal(text, at)) found.emplace_back(ordinal, text.substr(start, at - start));
  }
  return found;
}

// Walks the strings of `e` in text order, noting the wanted ones.
class Walker {
 public:
  Walker(const std::vector<std::pair<size_t, std::string_view>>& wanted, Spellings& out) : wanted_(wanted), out_(out) {}

  void walk(simdjson::dom::element e) {
    if (next_ == wanted_.size()) return;
    switch (e.type()) {
      case simdjson::dom::element_type::STRING:
        string(e.get_string().value_unsafe());
        return;
      case simdjson::dom::element_type::ARRAY: {
        // Held here: the result the array comes from is a temporary.
        const simdjson::dom::array items = e.get_array().value_unsafe();
        for (simdjson::dom::element item : items) walk(item);
        return;
      }
      case simdjson::dom::element_type::OBJECT: {
        const simdjson::dom::object members = e.get_object().value_unsafe();
        for (simdjson::dom::key_value_pair kv : members) {
          string(kv.key);
          walk(kv.value);
        }
        return;
      }
      default:
        return;
    }
  }

 private:
  void string(std::string_view s) {
    if (next_ < wanted_.size() && wanted_[next_].first == ordinal_) {
      out_.emplace(s.data(), Spelling{std::string(s), std::string(wanted_[next_].second)});
      ++next_;
    }
    ++ordinal_;
  }

  const std::vector<std::pair<size_t, std::string_view>>& wanted_;
  Spellings& out_;
  size_t ordinal_ = 0;
  size_t next_ = 0;
};

}  // namespace

void note_escaped_numbers(const simdjson::dom::parser& parser, simdjson::dom::element root, std::string_view text) {
  noted.erase(&parser);
  if (!may_hold_escaped_numbers(text)) return;
  const auto wanted = find_literals(text);
  if (wanted.empty()) return;
  Walker(wanted, noted[&parser]).walk(root);
}

const std::string* escaped_number_spelling(simdjson::dom::element e) {
  if (noted.empty() || e.type() != simdjson::dom::element_type::STRING) return nullptr;
  const std::string_view text = e.get_string().value_unsafe();
  for (const auto& [parser, spellings] : noted) {
    if (auto it = spellings.find(text.data()); it != spellings.end() && it->second.decoded == text) {
      return &it->second.source;
    }
  }
  return nullptr;
}

}  // namespace vl::json
