#pragma once
// Equality of short texts, such as keys, without a call to memcmp:
// word-sized loads, overlapping at the end and never past either text.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vl::text {

namespace detail {
template <class Word>
Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
}  // namespace detail

inline bool equal_short(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  using detail::load;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (load<uint64_t>(x + i) != load<uint64_t>(y + i)) return false;
    }
    return load<uint64_t>(x + n - 8) == load<uint64_t>(y + n - 8);
  }
  if (n >= 4) return load<uint32_t>(x) == load<uint32_t>(y) && load<uint32_t>(x + n - 4) == load<uint32_t>(y + n - 4);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

}  // namespace vl::text
