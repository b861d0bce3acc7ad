/*
 * Computes the edit distance with a single row of b.size() + 1 counters, so memory grows with `b`
 * alone.
 */
#include "platform/text/editdistance.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vl::text {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // One row of the classic table, updated in place.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Kept before the cell is overwritten, since the next column needs the old value as its
      // diagonal.
      std::size_t above = row[j];
      std::size_t substitute = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace vl::text
