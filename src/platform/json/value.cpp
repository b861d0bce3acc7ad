/*
 * Keeps a JSON value in one word, which either holds the value itself or points to a
 * reference-counted block shared by its copies. Short texts, booleans and empty containers need no
 * block, and block() tells the two forms apart for the code that reads a value. set, push_back and
 * append_member first call own_container, which replaces a shared block with a private one and
 * makes room. Lookup and comparison rely on object members being in key order without duplicates,
 * so an object built with append_member needs finish_object before either. Release and comparison
 * keep their own work lists, so deep nesting costs heap rather than call stack.
 */
#include "platform/json/value.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace vl::json {

// The word: a block's address (blocks are aligned to 8 bytes or more, so
// its low three bits are clear), or a value held in the word itself, with
// one of the tags below in its low three bits. A text held in the word has
// its length in the next three bits and its bytes in the word's bytes 1 to 7.
static_assert(std::endian::native == std::endian::little, "texts held in the word start at its second byte");
static_assert(sizeof(Value) == sizeof(uintptr_t));
static_assert(sizeof(Value::Member) == 2 * sizeof(uintptr_t));

namespace {

constexpr uintptr_t kTagMask = 7;
constexpr uintptr_t kBoolTag = 1;
constexpr uintptr_t kEmptyArrayTag = 2;
constexpr uintptr_t kEmptyObjectTag = 3;
constexpr uintptr_t kNumberTag = 4;
constexpr uintptr_t kStringTag = 5;
// Byte 0 holds the tag and the length, which leaves seven bytes for text; a length of 7 still fits
// the three length bits.
constexpr size_t kMostHeld = sizeof(uintptr_t) - 1;
// Room a container's block starts with.
constexpr size_t kFirstRoom = 4;

// Containers this large get a mapping of their own, which grows and shrinks
// in place: the C library would copy them, and keep the memory of the
// smaller ones it freed on the way.
constexpr size_t kMapFrom = size_t{1} << 20;

void* allocate(size_t bytes) {
  void* p = std::malloc(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* map_bytes(size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

// A text's bytes, an array's elements or an object's members follow the
// header. Elements and members are moved with their bytes when the block
// grows or shrinks: a value is its word, wherever it lies.
struct Value::Block {
  std::atomic<uint32_t> refs;
  Kind kind;
  bool mapped;      // a mapping of its own rather than the C library's
  size_t size;      // bytes, elements or members
  size_t capacity;  // elements or members there is room for

  static constexpr size_t kHeader = 24;

  char* chars() { return reinterpret_cast<char*>(this) + kHeader; }
  Value* items() { return reinterpret_cast<Value*>(chars()); }
  Member* members() { return reinterpret_cast<Member*>(chars()); }
  [[nodiscard]] bool container() const { return kind == Kind::Array || kind == Kind::Object; }
  [[nodiscard]] size_t slot() const { return kind == Kind::Array ? sizeof(Value) : sizeof(Member); }
  // Meaningful for containers only: a text's block has capacity 0. That is enough for
  // release_memory, because texts are never mapped and free needs no size.
  [[nodiscard]] size_t bytes() const { return kHeader + capacity * slot(); }

  static void release_memory(Block* b);
  // Gives a container room for `capacity` elements or members, keeping them.
  static Block* resize(Block* b, size_t capacity);
};

void Value::Block::release_memory(Block* b) {
  if (b->mapped) {
    ::munmap(b, b->bytes());
  } else {
    std::free(b);
  }
}

// The block must have a single reference, since it may move and other holders would keep the old
// address. The caller must store the returned address. If this throws, the old block is still
// intact and owned by the caller.
Value::Block* Value::Block::resize(Block* b, size_t capacity) {
  const size_t old_bytes = b->bytes();
  const size_t bytes = kHeader + capacity * b->slot();
  void* p = nullptr;
  if (b->mapped) {
    p = ::mremap(b, old_bytes, bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
  } else if (bytes >= kMapFrom) {
    // Reached when growth crosses the limit: an array going from 65536 to 131072 elements needs 24
    // + 131072 * 8 = 1048600 bytes, just over 1048576.
    p = map_bytes(bytes);
    std::memcpy(p, static_cast<const void*>(b), std::min(old_bytes, bytes));
    std::free(b);
    // The copied header still says the block came from malloc; without this, release_memory would
    // pass a mapping to free.
    static_cast<Block*>(p)->mapped = true;
  } else {
    p = std::realloc(b, bytes);
    if (p == nullptr) throw std::bad_alloc();
  }
  auto* resized = static_cast<Block*>(p);
  resized->capacity = capacity;
  return resized;
}

Value Value::text_value(Kind kind, std::string_view text) {
  // The payload starts at kHeader, so a larger header would be overwritten by the first bytes of
  // text or the first element.
  static_assert(sizeof(Block) <= Block::kHeader);
  // Raw has no tag of its own, so even a short raw text gets a block, whose kind field tells it
  // from a string.
  if (text.size() <= kMostHeld && kind != Kind::Raw) {
    // The number 12 gives 4 | (2 << 3) = 0x14 in byte 0, then '1' and '2' in bytes 1 and 2. Unused
    // bytes stay zero, so equal short texts have equal words.
    uintptr_t bits = (kind == Kind::Number ? kNumberTag : kStringTag) | (text.size() << 3);
    std::memcpy(reinterpret_cast<char*>(&bits) + 1, text.data(), text.size());
    return Value(bits);
  }
  auto* b = new (allocate(Block::kHeader + text.size())) Block{{1}, kind, false, text.size(), 0};
  if (!text.empty()) std::memcpy(b->chars(), text.data(), text.size());
  return Value(b);
}

Value::Block* Value::new_container(Kind kind, size_t capacity) {
  const size_t bytes = Block::kHeader + capacity * (kind == Kind::Array ? sizeof(Value) : sizeof(Member));
  const bool mapped = bytes >= kMapFrom;
  return new (mapped ? map_bytes(bytes) : allocate(bytes)) Block{{1}, kind, mapped, 0, capacity};
}

// Null is the word 0, whose tag bits are clear too; it comes out as nullptr, so callers need only
// test the pointer.
Value::Block* Value::block() const { return (bits_ & kTagMask) == 0 ? reinterpret_cast<Block*>(bits_) : nullptr; }

Value::Kind Value::kind() const {
  switch (bits_ & kTagMask) {
    case 0:
      return bits_ == 0 ? Kind::Null : block()->kind;
    case kBoolTag:
      return Kind::Bool;
    case kEmptyArrayTag:
      return Kind::Array;
    case kEmptyObjectTag:
      return Kind::Object;
    case kNumberTag:
      return Kind::Number;
    default:
      return Kind::String;
  }
}

// For values that hold text only. A short text's view points into this very object, so it ends
// when the value is moved, changed or destroyed, even if a copy lives on.
std::string_view Value::text() const {
  if (Block* b = block()) return {b->chars(), b->size};
  return {reinterpret_cast<const char*>(&bits_) + 1, (bits_ >> 3) & 7};
}

std::string_view Value::text_of(Kind kind) const { return this->kind() == kind ? text() : std::string_view(); }

Value::Value(const Value& other) noexcept : bits_(other.bits_) {
  if (Block* b = block()) b->refs.fetch_add(1, std::memory_order_relaxed);
}

Value& Value::operator=(const Value& other) noexcept {
  // The new reference is taken before the old block is let go, so assigning a value to itself, or
  // an element to the array that holds it, works.
  Value copy(other);
  std::swap(bits_, copy.bits_);
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // The old content is released at the end of this scope, after `other` has been emptied, so
    // `other` may lie inside the block being released. `other` is left null.
    Value old(std::move(*this));
    std::swap(bits_, other.bits_);
  }
  return *this;
}

Value::~Value() {
  if (Block* b = block()) release(b);
}

void Value::release(Block* first) {
  if (first->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (!first->container() || first->size == 0) return Block::release_memory(first);
  std::vector<Block*> pending{first};
  auto drop = [&pending](const Value& v) {
    // Only blocks whose last reference was just dropped are queued; those still shared elsewhere
    // stay alive with their contents. Long texts and keys are queued too and are simply freed.
    Block* b = v.block();
    if (b != nullptr && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) pending.push_back(b);
  };
  while (!pending.empty()) {
    Block* b = pending.back();
    pending.pop_back();
    if (b->kind == Kind::Array) {
      for (size_t i = 0; i < b->size; ++i) drop(b->items()[i]);
    } else if (b->kind == Kind::Object) {
      for (size_t i = 0; i < b->size; ++i) {
        drop(b->members()[i].first.text_);
        drop(b->members()[i].second);
      }
    }
    // The words of the elements dropped above are left as they are.
    Block::release_memory(b);
  }
}

Value::Block* Value::own_container(Kind kind, size_t room) {
  Block* b = block();
  if (b == nullptr || b->kind != kind) {
    *this = Value(new_container(kind, std::max(room, kFirstRoom)));
    return block();
  }
  // Acquire pairs with the release in another thread's decrement: once the count reads 1, that
  // thread's use of the block is over and changing it in place is sound.
  if (b->refs.load(std::memory_order_acquire) != 1) {
    // Copying the elements only adds references to nested blocks, so the cost is one level, not
    // the whole tree. The old block stays valid during the loop because this value still holds its
    // reference.
    Block* own = new_container(kind, b->size + std::max(room, kFirstRoom));
    for (size_t i = 0; i < b->size; ++i) {
      if (kind == Kind::Array) {
        new (own->items() + i) Value(b->items()[i]);
      } else {
        new (own->members() + i) Member(b->members()[i]);
      }
    }
    own->size = b->size;
    *this = Value(own);  // drops this value's reference to the shared block
    return own;
  }
  if (b->size + room > b->capacity) {
    // Doubling keeps repeated appends cheap: a full block of 4 asked for one more gets max(5, 8) =
    // 8. With `room` 0 a block is never grown.
    b = Block::resize(b, std::max(b->size + room, 2 * b->capacity));
    bits_ = reinterpret_cast<uintptr_t>(b);
  }
  return b;
}

void Value::shrink() {
  Block* b = block();
  // A block without elements is kept as it is, so an empty container may be either a tagged word
  // or a block of size 0; readers treat both alike.
  if (b == nullptr || !b->container() || b->capacity == b->size || b->size == 0) return;
  bits_ = reinterpret_cast<uintptr_t>(Block::resize(b, b->size));
}

// Numbers compare by their text, so 1 and 1.0 differ. An empty tagged array equals an empty array
// that has a block, as both have size 0.
bool operator==(const Value& a, const Value& b) {
  std::vector<std::pair<const Value*, const Value*>> jobs{{&a, &b}};
  while (!jobs.empty()) {
    auto [x, y] = jobs.back();
    jobs.pop_back();
    if (x->bits_ == y->bits_) continue;  // the same word, or the same block
    const Value::Kind kind = x->kind();
    if (kind != y->kind()) return false;
    switch (kind) {
      case Value::Kind::Array: {
        const auto xs = x->as_array();
        const auto ys = y->as_array();
        if (xs.size() != ys.size()) return false;
        for (size_t i = 0; i < xs.size(); ++i) jobs.emplace_back(&xs[i], &ys[i]);
        break;
      }
      case Value::Kind::Object: {
        const auto xs = x->as_object();
        const auto ys = y->as_object();
        if (xs.size() != ys.size()) return false;
        // Walking both in step is enough because finished objects hold their members in key order.
        for (auto i = xs.begin(), j = ys.begin(); i != xs.end(); ++i, ++j) {
          if (!(i->first == j->first)) return false;
          jobs.emplace_back(&i->second, &j->second);
        }
        break;
      }
      case Value::Kind::Bool:
        if (x->as_bool() != y->as_bool()) return false;
        break;
      default:
        if (x->text() != y->text()) return false;
    }
  }
  return true;
}

Value Value::boolean(bool b) { return Value(kBoolTag | (static_cast<uintptr_t>(b) << 3)); }

Value Value::number(std::string_view text) { return text_value(Kind::Number, text); }

Value Value::integer(int64_t n) { return number(std::to_string(n)); }

Value Value::string(std::string_view s) { return text_value(Kind::String, s); }

Value Value::raw(std::string_view json_text) { return text_value(Kind::Raw, json_text); }

Value Value::make_array(Array items) { return Builder::array_of(items); }

Value Value::make_object(Object members) {
  if (members.empty()) return Value(kEmptyObjectTag);
  Block* b = new_container(Kind::Object, members.size());
  // The map already yields unique keys in ascending byte order, so no sorting is needed.
  for (auto& [key, member] : members) new (b->members() + b->size++) Member{Key(key), std::move(member)};
  return Value(b);
}

bool Value::as_bool() const { return (bits_ & kTagMask) == kBoolTag && ((bits_ >> 3) & 1) != 0; }

Value::Items Value::as_array() const {
  Block* b = block();
  if (b == nullptr || b->kind != Kind::Array) return {nullptr, 0};
  return {b->items(), b->size};
}

Value::ItemsEditor Value::as_array() {
  // Any other kind, null included, is discarded here; the block itself is made only by the first
  // push_back.
  if (kind() != Kind::Array) *this = make_array();
  return ItemsEditor(*this);
}

Value::Members Value::as_object() const {
  Block* b = block();
  if (b == nullptr || b->kind != Kind::Object) return {nullptr, 0};
  return {b->members(), b->size};
}

namespace {

bool key_less(const Value::Member& m, std::string_view key) { return m.first.text() < key; }

}  // namespace

// A binary search, which needs the members in key order. The pointer returned lies in the object's
// block and ends with the next change to the object.
const Value* Value::find(std::string_view key) const {
  const Members members = as_object();
  const Member* it = std::lower_bound(members.begin(), members.end(), key, key_less);
  return it != members.end() && it->first.text() == key ? &it->second : nullptr;
}

void Value::set(std::string_view key, Value v) {
  // Room is secured before the search, since growing or unsharing may move the members and leave
  // `it` dangling.
  Block* b = own_container(Kind::Object, 1);
  Member* first = b->members();
  Member* it = std::lower_bound(first, first + b->size, key, key_less);
  if (it != first + b->size && it->first.text() == key) {
    it->second = std::move(v);
    return;
  }
  // Members move with their bytes (see Block).
  std::memmove(static_cast<void*>(it + 1), static_cast<const void*>(it),
               static_cast<size_t>(first + b->size - it) * sizeof(Member));
  // Constructed rather than assigned: the slot still has the bytes of the member just shifted up,
  // and assigning would release references that member now owns.
  new (it) Member{Key(key), std::move(v)};
  ++b->size;
}

void Value::ItemsEditor::push_back(Value v) {
  Block* b = array_.own_container(Kind::Array, 1);
  new (b->items() + b->size) Value(std::move(v));
  ++b->size;
}

Value* Value::ItemsEditor::begin() const {
  if (array_.block() == nullptr) return nullptr;  // empty
  // Writable pointers are handed out only after a shared block has been replaced, so edits never
  // show in other copies. A later push_back may move the elements and invalidate them.
  return array_.own_container(Kind::Array, 0)->items();
}

Value Value::Builder::array_of(std::span<Value> items) {
  if (items.empty()) return Value(kEmptyArrayTag);
  Block* b = new_container(Kind::Array, items.size());
  for (Value& item : items) new (b->items() + b->size++) Value(std::move(item));
  return Value(b);
}

Value Value::Builder::object_of(std::span<Member> members) {
  if (members.empty()) return Value(kEmptyObjectTag);
  Value object(new_container(Kind::Object, members.size()));
  Block* b = object.block();
  for (Member& m : members) new (b->members() + b->size++) Member(std::move(m));
  finish_object(object);
  return object;
}

// Adds at the end without looking at key order or duplicates, which finish_object settles later.
void Value::Builder::append_member(Value& object, Member member) {
  Block* b = object.own_container(Kind::Object, 1);
  new (b->members() + b->size) Member(std::move(member));
  ++b->size;
}

void Value::Builder::finish_object(Value& object) {
  Block* b = object.block();
  if (b == nullptr || b->kind != Kind::Object) return;
  Member* first = b->members();
  Member* last = first + b->size;
  auto by_key = [](const Member& x, const Member& y) { return x.first.text() < y.first.text(); };
  // Stability keeps equal keys in reading order, on which the choice of the last one below
  // depends.
  if (!std::is_sorted(first, last, by_key)) std::stable_sort(first, last, by_key);
  // Of equal keys, now next to each other in the order read, the last wins.
  size_t kept = 0;
  // With a:1, a:2, b:3 the first member is destroyed, a:2 moves to slot 0 and b:3 to slot 1,
  // leaving `kept` at 2. Writes never pass `m`, so the next member is still intact when compared.
  for (Member* m = first; m != last; ++m) {
    if (m + 1 != last && m->first == (m + 1)->first) {
      m->~Member();
      continue;
    }
    // A byte copy, because the target slot holds a destroyed or already moved member, whose stale
    // word an assignment would release again.
    if (first + kept != m) std::memcpy(static_cast<void*>(first + kept), static_cast<const void*>(m), sizeof(Member));
    ++kept;
  }
  // Must precede shrink, which cuts the block to `size`; the block may then move, so `b` and
  // `first` are not used afterwards.
  b->size = kept;
  object.shrink();
}

void Value::Builder::finish_array(Value& array) { array.shrink(); }

}  // namespace vl::json
