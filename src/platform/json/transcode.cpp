#include "platform/json/transcode.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/builtin_types.hpp"
#include "platform/json/scanner.hpp"
#include "platform/json/text_read.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/text/equal.hpp"

namespace vl::json {
namespace {

bool put(const TypeDesc& t, Scanner& in, Writer& w, const FieldDesc* member);
bool put_zero(const TypeDesc& t, Writer& w, const FieldDesc* member);

// Writes the member's key, unless the value is left out as empty; tells
// whether the value is to be written. Values outside a record always are.
bool keyed(Writer& w, const FieldDesc* member, bool empty) {
  if (member == nullptr) return true;
  if (empty && member->omit_empty()) return false;
  w.quoted_key(member->quoted_key);
  return true;
}

// A member whose value is written exactly as its token came (a plain
// string, an integer in its shortest form, a boolean) is copied whole.
// Tells whether the value was written that way; values outside a record
// are left to the caller.
bool put_member_text(Writer& w, const FieldDesc* member, bool empty, std::string_view text) {
  if (member == nullptr) return false;
  if (!empty || !member->omit_empty()) w.quoted_member(member->quoted_key, text);
  return true;
}

// A scalar goes through a value of its own type and that type's own
// functions, so it comes out exactly as a read would leave it. A member's
// value that an optional holds (`present`) is never left out as empty.
template <class T>
bool put_scalar(const TypeDesc& t, const T& x, Writer& w, const FieldDesc* member, bool present = false) {
  if (keyed(w, member, !present && t.is_empty(t, &x))) t.encode(t, w, &x);
  return true;
}

// A string token's content as a reader takes it; valid until the next
// string is decoded on this thread.
std::optional<std::string_view> content_of(const StringToken& token) {
  thread_local std::string scratch;
  std::string_view content;
  if (token.text.empty() || !decode_string(token, scratch, content)) return std::nullopt;
  return content;
}

// Strings up to this long may take six times their room while written.
constexpr size_t kShortText = 4096;

// Most strings are written exactly as they came: their token is copied.
bool put_string(Scanner& in, Writer& w, const FieldDesc* member, bool present) {
  const StringToken token = in.string_token();
  if (token.text.empty()) return false;
  if (token.plain) {
    const bool empty = !present && token.text.size() == 2;
    if (!put_member_text(w, member, empty, token.text) && keyed(w, member, empty)) w.quoted_string(token.text);
    return true;
  }
  // A string escaped as the writer escapes (markup, quotes, line breaks:
  // the usual reasons a string is not plain) is copied as it came; so is
  // text whose only escapes are for markup written. Neither is empty.
  if (written_as_is(token.content())) {
    if (!put_member_text(w, member, false, token.text)) w.quoted_string(token.text);
    return true;
  }
  if (member != nullptr && token.text.size() <= kShortText && markup_only(token.content())) {
    w.markup_member(member->quoted_key, token.content());
    return true;
  }
  auto content = content_of(token);
  if (!content) return false;
  if (keyed(w, member, !present && content->empty())) w.string(*content);
  return true;
}

// A custom scalar that reads from token text gets the text as a parse tree
// would give it: a string token without escapes, or an integer in its
// shortest form. Other tokens are left to the usual reading.
bool put_custom_token(const TypeDesc& t, Scanner& in, Writer& w, const FieldDesc* member, bool present) {
  if (t.read_token == nullptr) return false;
  const auto raw = text_read::custom_token(in);
  if (!raw) return false;
  struct Target {
    const TypeDesc& type;
    Writer& w;
    const FieldDesc* member;
    bool present;
  } target{t, w, member, present};
  return t.read_token(
      t, *raw,
      [](void* context, const void* value) {
        auto& to = *static_cast<Target*>(context);
        if (keyed(to.w, to.member, !to.present && to.type.is_empty(to.type, value))) {
          to.type.encode(to.type, to.w, value);
        }
      },
      &target);
}

// A time stamp already in the form it is written in is copied; others
// are read and written. Time stamps are never empty.
bool put_timestamp(const TypeDesc& t, Scanner& in, Writer& w, const FieldDesc* member) {
  const StringToken token = in.string_token();
  if (token.plain && Timestamp::is_canonical(token.content())) {
    if (!put_member_text(w, member, false, token.text)) w.quoted_string(token.text);
    return true;
  }
  auto s = content_of(token);
  if (!s) return false;
  auto ts = Timestamp::parse(*s);
  return ts && put_scalar(t, *ts, w, member);
}

bool put_value_scalar(const TypeDesc& t, Scanner& in, Writer& w, const FieldDesc* member, bool present) {
  switch (t.kind) {
    case TypeKind::String:
      return put_string(in, w, member, present);
    case TypeKind::Bool: {
      const std::string_view token = in.scalar_token();
      if (token != "true" && token != "false") return false;
      return put_member_text(w, member, !present && token == "false", token) ||
             put_scalar(t, token == "true", w, member);
    }
    case TypeKind::Int64: {
      const std::string_view token = in.scalar_token();
      auto n = text_read::shortest_integer(token);
      return n && (put_member_text(w, member, !present && *n == 0, token) || put_scalar(t, *n, w, member));
    }
    case TypeKind::Custom:
      return &t == &timestamp_type() ? put_timestamp(t, in, w, member) : put_custom_token(t, in, w, member, present);
    default:  // numbers with fractions and free-form values are left to the usual reading
      return false;
  }
}

bool put_zero_record(const RecordDesc& rd, Writer& w) {
  w.begin_object();
  for (const FieldDesc& f : rd.fields) {
    if (f.in_json() && !f.absent_unwritten && !put_zero(*f.type, w, &f)) return false;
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
    case TypeKind::String:
      return put_scalar(t, std::string(), w, member);
    case TypeKind::Bool:
      return put_scalar(t, false, w, member);
    case TypeKind::Int64:
      return put_scalar(t, int64_t{0}, w, member);
    case TypeKind::Custom:
      return &t == &timestamp_type() && put_scalar(t, Timestamp{}, w, member);
    default:
      return false;
  }
}

// The described member that the next key names, searched from `next` on
// and then from the start: fields.size() when none does. A key that comes
// exactly as the writer writes it, colon next, names its member without a
// closer look; other keys must come as described, unescaped.
size_t match_field(const std::vector<FieldDesc>& fields, size_t next, Scanner& in) {
  for (size_t i = next; i < fields.size(); ++i) {
    if (fields[i].in_json() && in.consume_text(fields[i].compact_key)) return i;
  }
  const StringToken key = in.string_token();
  if (key.text.empty() || !in.consume(':')) return fields.size();
  const std::string_view name = key.content();
  for (size_t k = 0; k < fields.size(); ++k) {
    const size_t i = (next + k) % fields.size();
    if (fields[i].in_json() && name == fields[i].key) return i;
  }
  return fields.size();
}

bool put_zeros(const std::vector<FieldDesc>& fields, size_t from, size_t to, Writer& w) {
  for (size_t i = from; i < to; ++i) {
    if (fields[i].in_json() && !fields[i].absent_unwritten && !put_zero(*fields[i].type, w, &fields[i])) return false;
  }
  return true;
}

// Whether any member between `from` and `to` is read and written.
bool any_in_json(const std::vector<FieldDesc>& fields, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (fields[i].in_json()) return true;
  }
  return false;
}

// How many records are being written apart on this thread, one inside
// another's member.
thread_local size_t levels_open = 0;

// Each member's written text, by the index of its description, held while
// a record's members are written out of order: where it lies in a buffer
// of the nesting level's own (a record inside a member's value has its
// own), or nothing for a member that has not come. Records of a few dozen
// members keep the places on the stack.
class MemberSlots {
 public:
  explicit MemberSlots(size_t n) : text_(buffer_at(levels_open++)) {
    text_.clear();
    if (n > kOnStack) heap_.resize(n);
    slots_ = n > kOnStack ? heap_.data() : stack_.data();
  }
  ~MemberSlots() { --levels_open; }
  MemberSlots(const MemberSlots&) = delete;
  MemberSlots& operator=(const MemberSlots&) = delete;

  [[nodiscard]] bool has(size_t i) const { return slots_[i].end != 0; }
  std::string& text() { return text_; }
  // Notes that member `i` was written from `begin` to the text's end.
  void set(size_t i, size_t begin) { slots_[i] = Slot{begin, text_.size() + 1}; }
  [[nodiscard]] std::string_view of(size_t i) const {
    return std::string_view(text_).substr(slots_[i].begin, slots_[i].end - 1 - slots_[i].begin);
  }

 private:
  struct Slot {
    size_t begin = 0;
    size_t end = 0;  // one past the text's end, so that 0 means none came
  };
  static std::string& buffer_at(size_t level) {
    thread_local std::vector<std::unique_ptr<std::string>> buffers;
    while (buffers.size() <= level) buffers.push_back(std::make_unique<std::string>());
    return *buffers[level];
  }

  static constexpr size_t kOnStack = 48;
  std::string& text_;
  std::array<Slot, kOnStack> stack_{};
  std::vector<Slot> heap_;
  Slot* slots_;
};

// Writes the value that comes next in `in` as member `i`, apart, into its
// slot; false when the member came before.
bool put_apart(const std::vector<FieldDesc>& fields, size_t i, Scanner& in, Writer& apart, MemberSlots& slots) {
  if (slots.has(i)) return false;
  const size_t begin = slots.text().size();
  if (!put(*fields[i].type, in, apart, &fields[i])) return false;
  slots.set(i, begin);
  return true;
}

// The member a key names in a record whose members came out of order:
// first the members just before and just after the previous one (members
// reversed or nearly in order), whose keys are compared as the writer
// writes them, without reading the key; then any member, by a plain key.
size_t find_member(const std::vector<FieldDesc>& fields, size_t previous, Scanner& in) {
  for (size_t i : {previous - 1, previous + 1}) {
    if (i < fields.size() && fields[i].in_json() && in.consume_text(fields[i].compact_key)) return i;
  }
  const StringToken key = in.string_token();
  if (!key.plain || !in.consume(':')) return fields.size();
  const std::string_view name = key.content();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].in_json() && text::equal_short(fields[i].key, name)) return i;
  }
  return fields.size();
}

// A record whose members do not come in described order, with nothing of
// it written yet but its opening bracket: the members in `before` (its text
// up to the member whose value comes next in `in`, that of `first`) and the
// rest are each written apart as they come, each member at most once, then
// put in described order, as a read and a write would. Keys that name no
// member, or a member twice, are declined.
bool put_members_in_any_order(const std::vector<FieldDesc>& fields, std::string_view before, size_t first, Scanner& in,
                              Writer& w) {
  MemberSlots slots(fields.size());
  Writer apart(slots.text(), w.indent());
  apart.continue_at(w.depth());
  Scanner earlier(before);
  if (!earlier.consume('{')) return false;
  for (size_t next = 0; !earlier.at_end();) {
    const size_t i = match_field(fields, next, earlier);
    if (i == fields.size() || !put_apart(fields, i, earlier, apart, slots) || !earlier.consume(',')) return false;
    next = i + 1;
  }
  size_t i = first;
  for (;;) {
    if (!put_apart(fields, i, in, apart, slots)) return false;
    if (!in.consume(',')) break;
    i = find_member(fields, i, in);
    if (i == fields.size()) return false;
  }
  if (!in.consume('}')) return false;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (!fields[k].in_json()) continue;
    if (!slots.has(k)) {
      if (!fields[k].absent_unwritten && !put_zero(*fields[k].type, w, &fields[k])) return false;
    } else if (!slots.of(k).empty()) {
      w.separated_member(slots.of(k));
    }
  }
  w.end_object();
  return true;
}

// Members usually come in described order and are written as they come,
// those that do not come as zero values. A record that starts out of
// order is noted and written in order; one that turns out of order later
// is written again that way, when what was written of it is still held.
bool put_record(const RecordDesc& rd, Scanner& in, Writer& w) {
  const std::vector<FieldDesc>& fields = rd.fields;
  const Writer::Mark mark = w.mark();
  w.begin_object();
  const char* open = in.position();
  if (!in.consume('{')) return false;
  size_t next = 0;
  bool zeros = false;  // members were written as absent before the end
  if (!in.consume('}')) {
    do {
      const char* member = in.position();
      const size_t i = match_field(fields, next, in);
      if (i == fields.size()) return false;
      const std::string_view before(open, static_cast<size_t>(member - open));
      if (i < next) {  // twice, or one written as absent
        if (!zeros || !w.rewind(mark)) return false;
        w.begin_object();
        return put_members_in_any_order(fields, before, i, in, w);
      }
      if (any_in_json(fields, next, i)) {
        if (next == 0) return put_members_in_any_order(fields, before, i, in, w);
        zeros = true;
        if (!put_zeros(fields, next, i, w)) return false;
      }
      if (!put(*fields[i].type, in, w, &fields[i])) return false;
      next = i + 1;
    } while (in.consume(','));
    if (!in.consume('}')) return false;
  }
  if (!put_zeros(fields, next, fields.size(), w)) return false;
  w.end_object();
  return true;
}

// Calls `element(k)` for each element of the array that comes next; the
// element's value follows in `in`.
template <class Element>
bool each_element(Scanner& in, Element element) {
  size_t k = 0;
  do {
    if (!element(k++)) return false;
  } while (in.consume(','));
  return in.consume(']');
}

// Writes the elements in `range` of an array already opened with
// something in it, noting where they lie.
bool put_elements(const TypeDesc& elem, Scanner& in, Writer& w, ElementRange range, PageList& list) {
  list.first = in.position();
  return each_element(in, [&](size_t k) {
    ++list.count;
    if (k == range.last) list.after_range = in.position();
    if (k < range.first || k >= range.last) return in.skip_value();
    return put(elem, in, w, nullptr);
  });
}

bool put_list(const TypeDesc& t, Scanner& in, Writer& w, const FieldDesc* member) {
  if (!in.consume('[')) return false;
  const bool empty = in.consume(']');
  if (!keyed(w, member, empty)) return true;
  w.begin_array();
  if (!empty) {
    PageList elements;
    if (!put_elements(*t.elem, in, w, ElementRange{}, elements)) return false;
  }
  w.end_array();
  return true;
}

// An optional list counts as empty when the list is, as a list does;
// optional maps are left to the usual reading. A scalar is written with
// its key in one step.
bool put_optional(const TypeDesc& t, Scanner& in, Writer& w, const FieldDesc* member) {
  switch (t.elem->kind) {
    case TypeKind::Map:
      return false;
    case TypeKind::List:
      return put_list(*t.elem, in, w, member);
    case TypeKind::String:
    case TypeKind::Bool:
    case TypeKind::Int64:
    case TypeKind::Custom:
      return put_value_scalar(*t.elem, in, w, member, true);
    default:
      return !keyed(w, member, false) || put(*t.elem, in, w, nullptr);
  }
}

bool put(const TypeDesc& t, Scanner& in, Writer& w, const FieldDesc* member) {
  bool null = false;
  if (!text_read::take_null(in, null)) return false;
  if (null) return put_zero(t, w, member);
  switch (t.kind) {
    case TypeKind::Optional:
      return put_optional(t, in, w, member);
    case TypeKind::List:
      return put_list(t, in, w, member);
    case TypeKind::Record:
      return !keyed(w, member, false) || put_record(t.record(), in, w);
    case TypeKind::Map:
      return false;
    default:
      return put_value_scalar(t, in, w, member, false);
  }
}

// The kind of a member, through an optional.
TypeKind inner_kind(const FieldDesc& f) {
  const TypeDesc& t = *f.type;
  return t.kind == TypeKind::Optional ? t.elem->kind : t.kind;
}

// A page member: a list streamed into the open array, or a string read
// into the record (already reset to its zero value).
bool take_page_member(const FieldDesc& f, Scanner& in, void* record, Writer& w, ElementRange range, PageList& list) {
  bool null = false;
  if (!text_read::take_null(in, null)) return false;
  if (null) return true;
  if (inner_kind(f) == TypeKind::List) {
    const TypeDesc& list_type = f.type->kind == TypeKind::Optional ? *f.type->elem : *f.type;
    if (!in.consume('[')) return false;
    return in.consume(']') || put_elements(*list_type.elem, in, w, range, list);
  }
  auto s = text_read::string_content(in);
  if (!s) return false;
  if (f.type->kind == TypeKind::String) {
    static_cast<std::string*>(f.member(record))->assign(*s);
  } else {
    static_cast<std::optional<std::string>*>(f.member(record))->emplace(*s);
  }
  return true;
}

// Whether a record is a page: one list member and the rest strings.
bool is_page(const RecordDesc& rd) {
  size_t lists = 0;
  for (const FieldDesc& f : rd.fields) {
    if (!f.in_json()) continue;
    if (inner_kind(f) == TypeKind::List) {
      ++lists;
    } else if (inner_kind(f) != TypeKind::String) {
      return false;
    }
  }
  return lists == 1;
}

}  // namespace

bool transcode(const TypeDesc& type, Scanner& in, Writer& w) { return put(type, in, w, nullptr); }

bool transcode_page(const RecordDesc& rd, Scanner& in, void* record, Writer& w, ElementRange range, PageList& list) {
  if (!is_page(rd)) return false;
  const std::vector<FieldDesc>& fields = rd.fields;
  for (const FieldDesc& f : fields) {
    if (f.in_json() && inner_kind(f) == TypeKind::String) f.type->reset(*f.type, f.member(record));
  }
  list = PageList{};
  if (!in.consume('{')) return false;
  if (in.consume('}')) return true;
  // Only the list is written, so members are taken in any order, each once.
  std::vector<bool> seen(fields.size());
  size_t next = 0;
  do {
    const size_t i = match_field(fields, next, in);
    if (i == fields.size() || seen[i]) return false;
    seen[i] = true;
    if (!take_page_member(fields[i], in, record, w, range, list)) return false;
    next = i + 1;
  } while (in.consume(','));
  return in.consume('}');
}

}  // namespace vl::json
