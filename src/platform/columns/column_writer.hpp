#pragma once
// An aligned-column text writer. Text written to it is cut into cells at
// tabs and into lines at newlines. The tab-terminated cells of consecutive
// lines form a column (a block): each such cell is written left-aligned
// and filled to the width of the column's widest cell plus the padding,
// widths counted in Unicode code points. The text after a line's last tab
// belongs to no column and is written unchanged. Lines are held back until
// `flush`, except that a line without a tab ends every block and lets all
// held lines out at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/output.hpp"

namespace vl::columns {

struct ColumnOptions {
  size_t min_width = 0;  // a column's least width, padding included
  size_t tab_width = 8;  // the width of a tab, when filling with tabs
  size_t padding = 1;    // added to the widest cell of a column
  // The fill character; with '\t' a column's width is rounded up to whole
  // tabs and filled with tabs.
  char pad_char = ' ';
};

class ColumnWriter final : public Output {
 public:
  ColumnWriter(Output& out, ColumnOptions options) : out_(out), options_(options) {}

  // Makes room for about `text_bytes` of cell text in `cells` cells about
  // to be written, so a large table is not copied into ever larger buffers
  // as it grows.
  void reserve(size_t text_bytes, size_t cells);
  // Takes text; writes the held lines when a line without a tab ends.
  Status write(std::string_view data) override;
  // Ends the cell being written (not the line) and writes every held line,
  // then flushes the destination.
  Status flush() override;

 private:
  // Lays out the held lines (the last one may be left open), writes them
  // and forgets them.
  Status write_held();
  // The width of each column's blocks, in order, for the held lines.
  void lay_out(std::string_view held);
  void put_padding(size_t width, size_t column_width);

  Output& out_;
  ColumnOptions options_;
  // The held lines as written, tabs and line feeds included, then the open
  // line's text. Cells are found again when the lines are laid out, which
  // costs less than keeping a record of each: a large table's records would
  // take more memory than its text.
  std::string text_;
  size_t open_tabs_ = 0;                           // in the open line so far
  std::vector<std::vector<size_t>> block_widths_;  // by column, in block order
  std::string pending_;                            // laid out text on its way out
};

// The width of a text in code points; each byte of an invalid UTF-8
// sequence counts as one.
size_t display_width(std::string_view text);

}  // namespace vl::columns
