#include "platform/columns/column_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/base/large_buffer.hpp"
#include "platform/text/utf8.hpp"

namespace vl::columns {
namespace {

// Laid out text goes out in pieces of about this size.
constexpr size_t kChunk = 64 * 1024;

}  // namespace

size_t display_width(std::string_view text) {
  // Cells are mostly ASCII: eight bytes at a time while no byte has its
  // high bit set.
  size_t i = 0;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  for (uint64_t block = 0; i + 8 <= text.size(); i += 8) {
    std::memcpy(&block, text.data() + i, 8);
    if ((block & kHigh) != 0) break;
  }
  size_t width = i;
  for (; i < text.size(); ++width) {
    // An invalid byte decodes with length one, so it counts on its own.
    i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : text::decode_utf8(text, i).length;
  }
  return width;
}

void ColumnWriter::reserve(size_t text_bytes, size_t cells, size_t lines) {
  reserve_large(text_, text_.size() + text_bytes);
  reserve_large(cells_, cells_.size() + cells);
  reserve_large(lines_, lines_.size() + lines);
}

Status ColumnWriter::write(std::string_view data) {
  size_t from = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c != '\t' && c != '\n') continue;
    text_.append(data.data() + from, i - from);
    from = i + 1;
    end_cell();
    // A line of one cell takes part in no column, so nothing held before
    // it can change any more.
    if (c == '\n' && end_line() == 1) VL_TRY(write_held(LastLine::Ended));
  }
  text_.append(data.data() + from, data.size() - from);
  return {};
}

Status ColumnWriter::flush() {
  if (text_.size() > cell_start_) end_cell();
  LastLine last = LastLine::Ended;
  if (cells_.size() > open_first_) {
    end_line();
    last = LastLine::Open;
  }
  VL_TRY(write_held(last));
  return out_.flush();
}

void ColumnWriter::end_cell() {
  const std::string_view cell = std::string_view(text_).substr(cell_start_);
  cells_.push_back(Cell{cell.size(), display_width(cell), 0});
  cell_start_ = text_.size();
}

size_t ColumnWriter::end_line() {
  const size_t count = cells_.size() - open_first_;
  lines_.push_back(Line{open_first_, count});
  open_first_ = cells_.size();
  return count;
}

// A column is made of the cells at one position that end in a tab, in a
// run of consecutive lines that all have such a cell there (a block). Its
// width is that of its widest cell plus the padding.
void ColumnWriter::lay_out() {
  size_t most = 0;
  for (const Line& line : lines_) most = std::max(most, line.cells);
  for (size_t col = 0; col + 1 < most; ++col) {
    size_t block = 0;
    size_t width = 0;
    for (size_t i = 0; i <= lines_.size(); ++i) {
      const bool in_column = i < lines_.size() && col + 1 < lines_[i].cells;
      if (in_column) {
        if (i == block) width = options_.min_width;
        width = std::max(width, cells_[lines_[i].first_cell + col].width + options_.padding);
        continue;
      }
      for (size_t k = block; k < i; ++k) cells_[lines_[k].first_cell + col].column_width = width;
      block = i + 1;
    }
  }
}

void ColumnWriter::put_padding(const Cell& cell) {
  if (options_.pad_char != '\t') {
    pending_.append(cell.column_width - cell.width, options_.pad_char);
    return;
  }
  if (options_.tab_width == 0) return;
  const size_t tab = options_.tab_width;
  const size_t width = (cell.column_width + tab - 1) / tab * tab;
  pending_.append((width - cell.width + tab - 1) / tab, '\t');
}

Status ColumnWriter::write_held(LastLine last) {
  lay_out();
  size_t at = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    for (size_t j = 0; j < line.cells; ++j) {
      const Cell& cell = cells_[line.first_cell + j];
      pending_.append(text_, at, cell.size);
      at += cell.size;
      if (j + 1 < line.cells) put_padding(cell);
    }
    if (i + 1 < lines_.size() || last == LastLine::Ended) pending_ += '\n';
    if (pending_.size() >= kChunk) {
      VL_TRY(out_.write(pending_));
      pending_.clear();
    }
  }
  text_.erase(0, at);
  cells_.clear();
  lines_.clear();
  cell_start_ = text_.size();
  open_first_ = 0;
  if (pending_.empty()) return {};
  Status written = out_.write(pending_);
  pending_.clear();
  return written;
}

}  // namespace vl::columns
