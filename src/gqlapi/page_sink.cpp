#include "gqlapi/page_sink.hpp"

#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "errors/error.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/writer.hpp"

namespace vl::gqlapi {
namespace {

// "4 GiB", "512 KiB", "1000 bytes": a limit as a person reads it.
std::string size_text(uint64_t bytes) {
  constexpr std::array<const char*, 3> kUnits = {"GiB", "MiB", "KiB"};
  for (size_t i = 0; i < kUnits.size(); ++i) {
    const uint64_t unit = uint64_t{1} << (10 * (kUnits.size() - i));
    if (bytes >= unit && bytes % unit == 0) return fmt::format("{} {}", bytes / unit, kUnits[i]);
  }
  return fmt::format("{} bytes", bytes);
}

// The type of the elements of the list member at `list` of the record `page`.
const json::TypeDesc* list_element_type(json::Ref page, const void* list) {
  for (const json::FieldDesc& f : page.type->record().fields) {
    if (!f.in_json() || f.member(page.ptr) != list) continue;
    return f.type->kind == json::TypeKind::Optional ? f.type->elem->elem : f.type->elem;
  }
  return nullptr;
}

}  // namespace

// Every page's elements as the elements of one indented JSON array in
// pending output, which is printed only after the last page. A page's
// elements are written as they are read; should the page fail, or hold its
// list again, what it wrote is dropped.
class PendingList final : public json::ElementUse {
 public:
  PendingList(vl::Output& out, uint64_t limit) : out_(out), limit_(limit) {}

  void begin_page(const json::TypeDesc* element) {
    element_ = element;
    ++pages_;
    page_start_ = spool_.size();
    restart(false);
  }
  // Drops what the page wrote.
  vl::Status restart(bool /*null*/) override {
    writer_.reset();
    piece_.clear();
    in_page_ = 0;
    if (held_ && spool_.size() > page_start_) held_ = spool_.truncate(page_start_);
    return {};
  }
  vl::Status use(const void* element) override {
    if (!writer_) open_writer();
    element_->encode(*element_, *writer_, element);
    ++in_page_;
    return {};
  }
  // The page was accepted: its elements join the list.
  vl::Status end_page() {
    hold(piece_);
    piece_.clear();
    writer_.reset();
    total_ += in_page_;
    in_page_ = 0;
    VL_TRY(held_);
    if (spool_.size() > limit_) {
      return fail(fmt::format(
          "the listing stopped after {} {}: their output passed {}, the most that is held back until the last "
          "page has come (the service may be sending pages without end)",
          pages_, pages_ == 1 ? "page" : "pages", size_text(limit_)));
    }
    return {};
  }

  // Prints the array, or null when no page held an element.
  vl::Status print() {
    std::string tail = "null";
    if (total_ > 0) {
      tail.clear();
      json::Writer w(tail, kPrintIndent);
      w.continue_array(total_);
      w.end_array();
    }
    tail += '\n';
    VL_TRY(spool_.append(tail));
    if (auto written = spool_.copy_to(out_); !written) {
      return fail(errors::WithContext(written.error(), "Failed to pretty-print JSON"));
    }
    return {};
  }

  [[nodiscard]] size_t total() const { return total_; }

 private:
  // The page's first element opens the array, or goes on with the one the
  // pages before it opened.
  void open_writer() {
    writer_.emplace(piece_, kPrintIndent);
    writer_->drain_into(&PendingList::drain, this, kHeldPieceSize);
    if (total_ == 0) {
      writer_->begin_array();
    } else {
      writer_->continue_array(total_);
    }
  }
  static void drain(void* context, std::string& text) {
    static_cast<PendingList*>(context)->hold(text);
    text.clear();
  }
  void hold(std::string_view text) {
    if (held_) held_ = spool_.append(text);
  }

  vl::Output& out_;
  uint64_t limit_;
  vl::Spool spool_;
  const json::TypeDesc* element_ = nullptr;
  std::string piece_;
  std::optional<json::Writer> writer_;
  uint64_t page_start_ = 0;  // where the page's text starts in the spool
  size_t in_page_ = 0;
  size_t total_ = 0;
  size_t pages_ = 0;
  vl::Status held_;  // the first failure to hold output
};

PageSinkBase::PageSinkBase(vl::Output& out, uint64_t pending_limit)
    : pending_(std::make_unique<PendingList>(out, pending_limit)) {}

PageSinkBase::~PageSinkBase() = default;

vl::Status PageSinkBase::begin(const Operation& /*operation*/) {
  pending_->begin_page(list_element_type(page_, list_));
  return {};
}

vl::Status PageSinkBase::read(json::Reader& in) { return json::decode_elements(in, page_, list_, *pending_); }

void PageSinkBase::drop() { (void)pending_->restart(false); }

vl::Status PageSinkBase::end() { return pending_->end_page(); }

size_t PageSinkBase::count() const { return pending_->total(); }

vl::Status PageSinkBase::print() { return pending_->print(); }

}  // namespace vl::gqlapi
