// The dashboard's cells: the room it makes for its table is what the rows
// will hold, so the table is never copied into a larger buffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/event/dashboard.hpp"

namespace vl::cmd::event {
namespace {

std::vector<eventSummary> two_events() {
  eventSummary filled;
  filled.ID = "evt-1";
  filled.WindowStartTime = "2024-05-01T10:00:00Z";
  filled.Name = "Weekly <1> & co\twith a tab";
  filled.PatchingStatus = "SUCCESS";
  filled.Errors = std::vector<std::string>{"first", "second"};
  eventSummary bare;
  bare.ID = "evt-2";
  return {filled, bare};
}

// The bytes of the cells the rows show for `fields`, cell by cell.
size_t shown_bytes(const SummaryCells& cells, const std::vector<std::string>& fields) {
  size_t bytes = 0;
  std::string cell;
  for (size_t row = 0; row < cells.size(); ++row) {
    for (const std::string& name : fields) {
      const int m = cells.member(name);
      if (m < 0) continue;
      cell.clear();
      cells.cell(row, m, cell);
      bytes += cell.size();
    }
  }
  return bytes;
}

TEST(SummaryCells, TextBytesAreTheBytesOfTheCellsTheRowsShow) {
  const std::vector<std::vector<std::string>> field_sets = {
      {"ID"},
      {"Name", "ID", "Errors"},
      // A member shown twice holds its cells twice; a long one more than
      // the others, so an average over the kept members falls short.
      {"Name", "Name", "Name", "ID"},
      {"ID", "NoSuchMember"},
      {},
  };
  for (const auto& fields : field_sets) {
    SummaryCells cells(fields);
    for (const eventSummary& event : two_events()) cells.add(event);
    const std::string label = ::testing::PrintToString(fields);
    EXPECT_EQ(cells.text_bytes(fields), shown_bytes(cells, fields)) << label;
    if (!fields.empty()) {
      EXPECT_GT(shown_bytes(cells, fields), 0u) << label << ": the rows show cells";
    }
    cells.clear();
    EXPECT_EQ(cells.text_bytes(fields), 0u) << label;
  }
}

}  // namespace
}  // namespace vl::cmd::event
