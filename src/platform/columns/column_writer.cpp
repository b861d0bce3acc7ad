#include "platform/columns/column_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

namespace {

// Calls `each(line, ended)` for each held line of `held`, without its line
// feed, while it returns true; `ended` is false for a last line left open.
// A line left open whose text ends in a tab has no last cell after it: the
// tab only ended the cell before, which is then the line's last.
template <class Each>
void each_line(std::string_view held, Each each) {
  while (!held.empty()) {
    const size_t feed = held.find('\n');
    const bool ended = feed != std::string_view::npos;
    std::string_view line = held.substr(0, ended ? feed : held.size());
    held.remove_prefix(ended ? feed + 1 : held.size());
    if (!ended && line.back() == '\t') line.remove_suffix(1);
    if (!each(line, ended)) return;
  }
}

}  // namespace

void ColumnWriter::reserve(size_t text_bytes, size_t cells) {
  // Each cell is held with the tab or line feed that ends it.
  text_.reserve(text_.size() + text_bytes + cells);
}

Status ColumnWriter::write(std::string_view data) {
  while (!data.empty()) {
    const size_t feed = data.find('\n');
    const std::string_view part = data.substr(0, feed == std::string_view::npos ? data.size() : feed + 1);
    open_tabs_ += static_cast<size_t>(std::count(part.begin(), part.end(), '\t'));
    text_.append(part);
    data.remove_prefix(part.size());
    if (feed == std::string_view::npos) break;
    // A line of one cell takes part in no column, so nothing held before
    // it can change any more.
    const bool one_cell = open_tabs_ == 0;
    open_tabs_ = 0;
    if (one_cell) VL_TRY(write_held());
  }
  return {};
}

Status ColumnWriter::flush() {
  VL_TRY(write_held());
  return out_.flush();
}

// A column is made of the cells at one position that end in a tab, in a
// run of consecutive lines that all have such a cell there (a block). Its
// width is that of its widest cell plus the padding.
void ColumnWriter::lay_out(std::string_view held) {
  for (std::vector<size_t>& widths : block_widths_) widths.clear();
  size_t open = 0;  // columns whose block the previous line is in
  each_line(held, [&](std::string_view line, bool) {
    size_t col = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t'), ++col) {
      if (col == block_widths_.size()) block_widths_.emplace_back();
      std::vector<size_t>& widths = block_widths_[col];
      if (col >= open) widths.push_back(options_.min_width);
      widths.back() = std::max(widths.back(), display_width(line.substr(0, tab)) + options_.padding);
      line.remove_prefix(tab + 1);
    }
    open = col;
    return true;
  });
}

void ColumnWriter::put_padding(size_t width, size_t column_width) {
  if (options_.pad_char != '\t') {
    pending_.append(column_width - width, options_.pad_char);
    return;
  }
  if (options_.tab_width == 0) return;
  const size_t tab = options_.tab_width;
  const size_t whole = (column_width + tab - 1) / tab * tab;
  pending_.append((whole - width + tab - 1) / tab, '\t');
}

Status ColumnWriter::write_held() {
  lay_out(text_);
  std::vector<size_t> blocks(block_widths_.size(), 0);  // by column: blocks begun so far
  size_t open = 0;
  Status written;
  each_line(text_, [&](std::string_view line, bool ended) {
    size_t col = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t'), ++col) {
      if (col >= open) ++blocks[col];
      const std::string_view cell = line.substr(0, tab);
      pending_.append(cell);
      put_padding(display_width(cell), block_widths_[col][blocks[col] - 1]);
      line.remove_prefix(tab + 1);
    }
    pending_.append(line);
    open = col;
    if (ended) pending_ += '\n';
    if (pending_.size() < kChunk) return true;
    written = out_.write(pending_);
    pending_.clear();
    return static_cast<bool>(written);
  });
  text_.clear();
  open_tabs_ = 0;
  if (!written || pending_.empty()) {
    pending_.clear();
    return written;
  }
  written = out_.write(pending_);
  pending_.clear();
  return written;
}

}  // namespace vl::columns
