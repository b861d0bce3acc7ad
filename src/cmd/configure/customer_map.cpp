/*
 * Holds the ids and names of customers, finds the names that contain a typed word and tells
 * whether an id is known. add() appends the text to a block and records an Entry; finish() builds
 * the indexes that contains() and matching() read, so it must run again after any later add() and
 * before the next search. The indexes, ranks and suggestions refer to an entry by its number in
 * list order. matching() is const yet rewrites the remembered search, so calls on one map must not
 * overlap.
 */
#include "cmd/configure/customer_map.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/fold.hpp"

namespace vl::cmd::configure {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c; }

bool equal_folded(const char* hay, const char* needle, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (fold(static_cast<unsigned char>(hay[k])) != static_cast<unsigned char>(needle[k])) return false;
  }
  return true;
}

bool is_small_letter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Is the lower case of `name` that of its ASCII letters alone? True for
// every ASCII name, and for names whose other characters have no case.
bool lowers_as_ascii(std::string_view name) {
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
  const std::string lower = text::to_lower(name);
  if (lower.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (fold(static_cast<unsigned char>(name[i])) != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

}  // namespace

bool contains_ascii_folded(std::string_view haystack, std::string_view lower_needle) {
  const std::size_t m = lower_needle.size();
  const std::size_t n = haystack.size();
  // Besides answering for an empty needle, this return keeps needle[0] and needle[m - 1] below
  // within bounds.
  if (m == 0) return true;
  if (m > n) return false;
  const char* hay = haystack.data();
  const char* needle = lower_needle.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at a time: those where the first and the last byte of
  // the needle match are compared in full. A small letter is matched with
  // bit 0x20 set on the text's byte, which turns only its capital into it.
  const auto first = static_cast<unsigned char>(needle[0]);
  const auto last = static_cast<unsigned char>(needle[m - 1]);
  const __m128i want_first = _mm_set1_epi8(static_cast<char>(first));
  const __m128i want_last = _mm_set1_epi8(static_cast<char>(last));
  // Setting the bit for other bytes would lose matches: '_' is 0x5F, without bit 0x20, so no byte
  // with that bit set could equal it.
  const __m128i case_first = _mm_set1_epi8(is_small_letter(first) ? 0x20 : 0);
  const __m128i case_last = _mm_set1_epi8(is_small_letter(last) ? 0x20 : 0);
  // The second load reads up to hay[i + m + 14], which the bound keeps inside the text. With n =
  // 20 and m = 3, the round at i = 0 runs (18 <= 20) and covers starts 0 to 15; i = 16 would need
  // 34, so the loop below checks starts 16 and 17.
  for (; i + m - 1 + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
    const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, case_first), want_first),
                                      _mm_cmpeq_epi8(_mm_or_si128(b, case_last), want_last));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (equal_folded(hay + i + bit, needle, m)) return true;
      mask &= mask - 1;
    }
  }
#endif
  for (; i + m <= n; ++i) {
    if (equal_folded(hay + i, needle, m)) return true;
  }
  return false;
}

CustomerMap::CustomerMap(const std::vector<cmd::customer::Customer>& list) {
  for (const auto& c : list) add(c.ID, c.Name);
  finish();
}

void CustomerMap::add(std::string_view id, std::string_view name) {
  const std::size_t need = id.size() + name.size();
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < need) {
    // Fresh memory is only paid for where it is written.
    const std::size_t size = std::max(kBlockBytes, need);
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(size), size, 0});
  }
  Block& block = blocks_.back();
  Entry e;
  // With 10 bytes used, id "c1" and name "Acme" give offset 10: the id lies at 10 and 11, the name
  // at 12 to 15, and used becomes 16.
  e.block = static_cast<std::uint32_t>(blocks_.size() - 1);
  e.offset = static_cast<std::uint32_t>(block.used);
  e.id_bytes = static_cast<std::uint32_t>(id.size());
  e.name_bytes = static_cast<std::uint32_t>(name.size());
  std::copy(id.begin(), id.end(), block.bytes.get() + block.used);
  std::copy(name.begin(), name.end(), block.bytes.get() + block.used + id.size());
  block.used += need;
  entries_.push_back(e);
}

// Assigning a new map gives the blocks back and forgets the last search too; clearing the vectors
// one by one would keep their capacity.
void CustomerMap::clear() { *this = CustomerMap(); }

std::string_view CustomerMap::id(std::uint32_t e) const {
  const Entry& entry = entries_[e];
  return {blocks_[entry.block].bytes.get() + entry.offset, entry.id_bytes};
}

std::string_view CustomerMap::name(std::uint32_t e) const {
  const Entry& entry = entries_[e];
  return {blocks_[entry.block].bytes.get() + entry.offset + entry.id_bytes, entry.name_bytes};
}

void CustomerMap::finish() {
  entries_.shrink_to_fit();
  std::vector<std::uint32_t> all(entries_.size());
  std::iota(all.begin(), all.end(), 0);
  // By id, the latest first, so the first of each id is the one that counts.
  std::sort(all.begin(), all.end(), [this](std::uint32_t a, std::uint32_t b) {
    const int c = id(a).compare(id(b));
    return c != 0 ? c < 0 : a > b;
  });
  by_id_.clear();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Adding c1 "Old", c2 "Beta", c1 "New" sorts to entries 2, 0, 1 and leaves 2, 1 here; by name
    // that is 1, 2, and the ranks become kReplaced, 0, 1.
    if (i == 0 || id(all[i]) != id(all[i - 1])) by_id_.push_back(all[i]);
  }
  by_id_.shrink_to_fit();
  by_name_ = by_id_;
  std::sort(by_name_.begin(), by_name_.end(), [this](std::uint32_t a, std::uint32_t b) {
    const int c = name(a).compare(name(b));
    // Equal names fall back to list order, as std::sort alone promises no order for them.
    return c != 0 ? c < 0 : a < b;
  });
  rank_.assign(entries_.size(), kReplaced);
  for (std::size_t r = 0; r < by_name_.size(); ++r) rank_[by_name_[r]] = static_cast<std::uint32_t>(r);
  lower_text_.clear();
  lowers_.clear();
  for (const std::uint32_t e : by_id_) {
    if (lowers_as_ascii(name(e))) continue;
    const std::string lower = text::to_lower(name(e));
    entries_[e].lower = static_cast<std::uint32_t>(lowers_.size());
    lowers_.push_back({lower_text_.size(), static_cast<std::uint32_t>(lower.size())});
    lower_text_ += lower;
  }
  lower_text_.shrink_to_fit();
  // last_found_ was drawn from the old entries; narrowing it would miss customers added since.
  have_last_ = false;
}

bool CustomerMap::contains(std::string_view wanted) const {
  const auto it = std::lower_bound(by_id_.begin(), by_id_.end(), wanted,
                                   [this](std::uint32_t e, std::string_view w) { return id(e) < w; });
  return it != by_id_.end() && id(*it) == wanted;
}

bool CustomerMap::name_contains(std::uint32_t e, std::string_view lower_word) const {
  const Entry& entry = entries_[e];
  if (entry.lower == kPlain) return contains_ascii_folded(name(e), lower_word);
  const Lower& l = lowers_[entry.lower];
  // The lower-case texts stand end to end with no separator, so the search is cut to this name's
  // own bytes; otherwise a word could match across two names.
  return std::string_view(lower_text_).substr(l.start, l.bytes).find(lower_word) != std::string_view::npos;
}

prompt::Suggestions CustomerMap::matching(std::string_view lower_word) const {
  // An empty word gets every live customer and leaves the remembered search as it was.
  if (lower_word.empty()) return {*this, by_name_};
  std::vector<std::uint32_t> found;
  // Going from "ac" to "acm" rechecks only the names found for "ac"; going back to "ac" scans them
  // all again. The old hits are in name order, so the narrowed ones are too.
  if (have_last_ && lower_word.find(last_word_) != std::string_view::npos) {
    // A name that contains this word contains the last one too.
    for (const std::uint32_t e : last_found_) {
      if (name_contains(e, lower_word)) found.push_back(e);
    }
  } else {
    // The names are searched in the order they lie in memory; the hits are
    // then put in name order through their ranks.
    std::vector<bool> hit(by_name_.size());
    for (std::uint32_t e = 0; e < entries_.size(); ++e) {
      // The rank test comes first: kReplaced is no place in hit.
      if (rank_[e] != kReplaced && name_contains(e, lower_word)) hit[rank_[e]] = true;
    }
    for (std::size_t r = 0; r < hit.size(); ++r) {
      if (hit[r]) found.push_back(by_name_[r]);
    }
  }
  last_word_.assign(lower_word);
  last_found_ = found;
  have_last_ = true;
  return {*this, std::move(found)};
}

prompt::SuggestionView CustomerMap::at(std::uint32_t entry) const { return {id(entry), name(entry)}; }

prompt::Suggestions customerCompleter(const CustomerMap& customers, const prompt::Document& d) {
  return customers.matching(text::to_lower(d.get_word_before_cursor()));
}

bool customerValidator(const CustomerMap& customers, const std::string& param) { return customers.contains(param); }

}  // namespace vl::cmd::configure
