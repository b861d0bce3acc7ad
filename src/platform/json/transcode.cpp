#include "platform/json/transcode.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/builtin_types.hpp"
#include "platform/json/timestamp.hpp"

namespace vl::json {
namespace {

namespace od = simdjson::ondemand;

bool put(const TypeDesc& t, od::value& v, Writer& w, const FieldDesc* member);
bool put_token(const TypeDesc& t, od::value& v, std::string_view token, Writer& w, const FieldDesc* member);
bool put_zero(const TypeDesc& t, Writer& w, const FieldDesc* member);

// Writes the member's key, unless the value is left out as empty; tells
// whether the value is to be written. Values outside a record always are.
bool keyed(Writer& w, const FieldDesc* member, bool empty) {
  if (member == nullptr) return true;
  if (empty && member->omit_empty()) return false;
  w.quoted_key(member->quoted_key);
  return true;
}

// A scalar goes through a value of its own type and that type's own
// functions, so it comes out exactly as a read would leave it.
template <class T>
bool put_scalar(const TypeDesc& t, const T& x, Writer& w, const FieldDesc* member) {
  if (keyed(w, member, t.is_empty(t, &x))) t.encode(t, w, &x);
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The value's own text: the parser's token without the blanks after it.
// Scalars are taken from it directly; an object or array shows its bracket.
std::string_view token_of(od::value& v) {
  std::string_view token = v.raw_json_token();
  while (!token.empty() && is_blank(token.back())) token.remove_suffix(1);
  return token;
}

bool is_null(std::string_view token) { return token == "null"; }

// A string's content, unescaped. Control characters must come escaped:
// a raw one is left to the usual reading, which decides on it.
std::optional<std::string_view> string_of(od::value& v, std::string_view token) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
  std::string_view s = token.substr(1, token.size() - 2);
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  if (s.find('\\') == std::string_view::npos) return s;
  if (v.get_string().get(s) != simdjson::SUCCESS) return std::nullopt;
  return s;
}

// Most strings are written exactly as they came: their token is copied.
bool put_string(od::value& v, std::string_view token, Writer& w, const FieldDesc* member) {
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
      is_verbatim(token.substr(1, token.size() - 2))) {
    if (keyed(w, member, token.size() == 2)) w.quoted_string(token);
    return true;
  }
  auto s = string_of(v, token);
  if (!s) return false;
  if (keyed(w, member, s->empty())) w.string(*s);
  return true;
}

// Only the integers whose shortest form is their text: what is written
// then equals what was read.
std::optional<int64_t> integer_of(std::string_view token) {
  std::string_view digits = token.starts_with('-') ? token.substr(1) : token;
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  if (token == "-0") return std::nullopt;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return n;
}

bool put_value_scalar(const TypeDesc& t, od::value& v, std::string_view token, Writer& w, const FieldDesc* member) {
  if (is_null(token)) return put_zero(t, w, member);  // null leaves the zero value
  switch (t.kind) {
    case TypeKind::String: return put_string(v, token, w, member);
    case TypeKind::Bool:
      if (token != "true" && token != "false") return false;
      return put_scalar(t, token == "true", w, member);
    case TypeKind::Int64: {
      auto n = integer_of(token);
      return n && put_scalar(t, *n, w, member);
    }
    case TypeKind::Custom: {
      if (&t != &timestamp_type()) return false;
      auto s = string_of(v, token);
      if (!s) return false;
      auto ts = Timestamp::parse(*s);
      return ts && put_scalar(t, *ts, w, member);
    }
    default:  // numbers with fractions and free-form values are left to the usual reading
      return false;
  }
}

bool put_zero_record(const RecordDesc& rd, Writer& w) {
  w.begin_object();
  for (const FieldDesc& f : rd.fields) {
    if (f.in_json() && !put_zero(*f.type, w, &f)) return false;
  }
  w.end_object();
  return true;
}

bool put_zero(const TypeDesc& t, Writer& w, const FieldDesc* member) {
  switch (t.kind) {
    case TypeKind::Optional:
      if (keyed(w, member, true)) w.null();
      return true;
    case TypeKind::List:
      if (keyed(w, member, true)) {
        w.begin_array();
        w.end_array();
      }
      return true;
    case TypeKind::Record:
      return !keyed(w, member, false) || put_zero_record(t.record(), w);
    case TypeKind::String: return put_scalar(t, std::string(), w, member);
    case TypeKind::Bool: return put_scalar(t, false, w, member);
    case TypeKind::Int64: return put_scalar(t, int64_t{0}, w, member);
    case TypeKind::Custom: return &t == &timestamp_type() && put_scalar(t, Timestamp{}, w, member);
    default: return false;
  }
}

// The described member that `key` names, searched from `next` on: members
// that do not come keep their zero values.
size_t match_field(const std::vector<FieldDesc>& fields, size_t next, od::raw_json_string key) {
  for (size_t i = next; i < fields.size(); ++i) {
    if (fields[i].in_json() && key.unsafe_is_equal(fields[i].key)) return i;
  }
  return fields.size();
}

bool put_zeros(const std::vector<FieldDesc>& fields, size_t from, size_t to, Writer& w) {
  for (size_t i = from; i < to; ++i) {
    if (fields[i].in_json() && !put_zero(*fields[i].type, w, &fields[i])) return false;
  }
  return true;
}

bool put_record(const RecordDesc& rd, od::value& v, Writer& w) {
  od::object obj;
  if (v.get_object().get(obj) != simdjson::SUCCESS) return false;
  const std::vector<FieldDesc>& fields = rd.fields;
  w.begin_object();
  size_t next = 0;
  for (auto item : obj) {
    od::field field;
    if (std::move(item).get(field) != simdjson::SUCCESS) return false;
    const size_t i = match_field(fields, next, field.key());
    if (i == fields.size() || !put_zeros(fields, next, i, w)) return false;
    if (!put(*fields[i].type, field.value(), w, &fields[i])) return false;
    next = i + 1;
  }
  if (!put_zeros(fields, next, fields.size(), w)) return false;
  w.end_object();
  return true;
}

// The value as an array, and whether the array is empty.
bool open_array(od::value& v, od::array& arr, bool& empty) {
  return v.get_array().get(arr) == simdjson::SUCCESS && arr.is_empty().get(empty) == simdjson::SUCCESS;
}

// Writes the elements in `range`, noting where they lie.
bool put_elements(const TypeDesc& elem, od::array& arr, Writer& w, ElementRange range, PageList& list) {
  list = PageList{};
  for (auto item : arr) {
    od::value element;
    if (std::move(item).get(element) != simdjson::SUCCESS) return false;
    if (list.count == 0) list.first = element.raw_json_token().data();
    if (list.count == range.last) list.after_range = element.raw_json_token().data();
    if (list.count >= range.first && list.count < range.last && !put(elem, element, w, nullptr)) return false;
    ++list.count;
  }
  return true;
}

bool put_list(const TypeDesc& t, od::value& v, std::string_view token, Writer& w, const FieldDesc* member) {
  if (is_null(token)) return put_zero(t, w, member);
  od::array arr;
  bool empty = false;
  if (!open_array(v, arr, empty)) return false;
  if (!keyed(w, member, empty)) return true;
  w.begin_array();
  PageList elements;
  if (!put_elements(*t.elem, arr, w, ElementRange{}, elements)) return false;
  w.end_array();
  return true;
}

// An optional list counts as empty when the list is, as a list does;
// optional maps are left to the usual reading.
bool put_optional(const TypeDesc& t, od::value& v, std::string_view token, Writer& w, const FieldDesc* member) {
  if (is_null(token)) return put_zero(t, w, member);
  switch (t.elem->kind) {
    case TypeKind::Map: return false;
    case TypeKind::List: return put_list(*t.elem, v, token, w, member);
    default: return !keyed(w, member, false) || put_token(*t.elem, v, token, w, nullptr);
  }
}

// `token` is the value's own text (see token_of).
bool put_token(const TypeDesc& t, od::value& v, std::string_view token, Writer& w, const FieldDesc* member) {
  switch (t.kind) {
    case TypeKind::Optional: return put_optional(t, v, token, w, member);
    case TypeKind::List: return put_list(t, v, token, w, member);
    case TypeKind::Record:
      if (is_null(token)) return put_zero(t, w, member);
      return !keyed(w, member, false) || put_record(t.record(), v, w);
    case TypeKind::Map: return false;
    default: return put_value_scalar(t, v, token, w, member);
  }
}

bool put(const TypeDesc& t, od::value& v, Writer& w, const FieldDesc* member) {
  return put_token(t, v, token_of(v), w, member);
}

// The kind of a member, through an optional.
TypeKind inner_kind(const FieldDesc& f) {
  const TypeDesc& t = *f.type;
  return t.kind == TypeKind::Optional ? t.elem->kind : t.kind;
}

// A page member: a list streamed into the open array, or a string read
// into the record (already reset to its zero value).
bool take_page_member(const FieldDesc& f, od::value& v, void* record, Writer& w, ElementRange range,
                      PageList& list) {
  const TypeDesc& t = *f.type;
  const std::string_view token = token_of(v);
  if (is_null(token)) return true;
  if (inner_kind(f) == TypeKind::List) {
    od::array arr;
    bool empty = false;
    const TypeDesc& list_type = t.kind == TypeKind::Optional ? *t.elem : t;
    return open_array(v, arr, empty) && put_elements(*list_type.elem, arr, w, range, list);
  }
  auto s = string_of(v, token);
  if (!s) return false;
  if (t.kind == TypeKind::String) {
    static_cast<std::string*>(f.member(record))->assign(*s);
  } else {
    static_cast<std::optional<std::string>*>(f.member(record))->emplace(*s);
  }
  return true;
}

}  // namespace

bool transcode(const TypeDesc& type, od::value v, Writer& w) { return put(type, v, w, nullptr); }

bool transcode_page(const RecordDesc& rd, od::value v, void* record, Writer& w, ElementRange range, PageList& list) {
  const std::vector<FieldDesc>& fields = rd.fields;
  size_t lists = 0;
  for (const FieldDesc& f : fields) {
    if (!f.in_json()) continue;
    if (inner_kind(f) == TypeKind::List) {
      ++lists;
    } else if (inner_kind(f) != TypeKind::String) {
      return false;
    }
  }
  if (lists != 1) return false;
  for (const FieldDesc& f : fields) {
    if (f.in_json() && inner_kind(f) == TypeKind::String) f.type->reset(*f.type, f.member(record));
  }
  list = PageList{};
  od::object obj;
  if (v.get_object().get(obj) != simdjson::SUCCESS) return false;
  size_t next = 0;
  for (auto item : obj) {
    od::field field;
    if (std::move(item).get(field) != simdjson::SUCCESS) return false;
    const size_t i = match_field(fields, next, field.key());
    if (i == fields.size() || !take_page_member(fields[i], field.value(), record, w, range, list)) return false;
    next = i + 1;
  }
  return true;
}

}  // namespace vl::json
