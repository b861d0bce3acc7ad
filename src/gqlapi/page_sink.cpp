#include "gqlapi/page_sink.hpp"

#include <algorithm>
#include <optional>

#include "errors/error.hpp"
#include "gqlapi/gqlapi.hpp"
#include "gqlapi/graphql_answer.hpp"
#include "gqlapi/operation.hpp"
#include "platform/base/ordered_worker.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/transcode.hpp"
#include "platform/json/writer.hpp"

namespace vl::gqlapi {

// One page on its way to the pending output.
struct PageOut {
  std::unique_ptr<PageRecord> record;
  std::string operation;  // the operation's name, to read the rest as the run would
  // A plain answer: its first elements, already written, and, when there
  // are more, the answer itself, from whose element at `resume` on the
  // writing thread writes the rest.
  bool streamed = false;
  std::string text;
  std::string answer;
  size_t resume = kNoRest;
  size_t before = 0;   // elements of the earlier pages
  size_t written = 0;  // elements in `text`

  static constexpr size_t kNoRest = SIZE_MAX;
};

namespace {

// A writer going on with the array of all pages; the first element opens it.
json::Writer page_writer(std::string& text, size_t before) {
  json::Writer w(text, kPrintIndent);
  if (before == 0) {
    w.begin_array();
  } else {
    w.continue_array(before);
  }
  return w;
}

}  // namespace

// Writes the first elements of a plain page (up to `limit`) straight from
// the answer, and reads the page's other members into its record. When the
// page holds more, the accepted answer's buffer goes to `page`, with where
// the first element not written starts.
class PageStreamer final : public gqlapi::DataStreamer {
 public:
  PageStreamer(PageRecord& record, PageOut& page, size_t before, size_t limit)
      : page_(record.ref()), out_(page), before_(before), limit_(limit) {}

  bool take(json::Scanner& data, std::string_view answer) override {
    json::Writer w = page_writer(out_.text, before_);
    if (!json::transcode_page(page_.type->record(), data, page_.ptr, w, json::ElementRange{0, limit_}, list_)) {
      return false;
    }
    // With nothing written, the array is opened by whoever writes first.
    if (written() == 0) out_.text.clear();
    resume_ = list_.after_range == nullptr ? PageOut::kNoRest : static_cast<size_t>(list_.after_range - answer.data());
    return true;
  }
  void drop() override { out_.text.clear(); }
  // The answer is not copied: its buffer changes places with the page's
  // spare one.
  void keep(std::string& answer) override {
    out_.resume = resume_;
    if (resume_ != PageOut::kNoRest) std::swap(out_.answer, answer);
  }
  [[nodiscard]] size_t count() const { return list_.count; }
  [[nodiscard]] size_t written() const { return std::min(list_.count, limit_); }

 private:
  json::Ref page_;
  PageOut& out_;
  size_t before_;
  size_t limit_;
  json::PageList list_;
  size_t resume_ = PageOut::kNoRest;
};

namespace {

// The type of the elements of a page's list member.
const json::TypeDesc& element_type(const json::RecordDesc& rd) {
  for (const json::FieldDesc& f : rd.fields) {
    const json::TypeDesc& t = f.type->kind == json::TypeKind::Optional ? *f.type->elem : *f.type;
    if (f.in_json() && t.kind == json::TypeKind::List) return *t.elem;
  }
  return *rd.fields.front().type;  // not reached: a page has a list member
}

}  // namespace

// Collects every page's elements as the elements of one indented JSON
// array in pending output, which is printed only after the last page.
// Runs on the writing thread, with its own answer reader.
class PendingList {
 public:
  vl::Status append(PageOut& page) {
    if (!page.streamed) {
      page.text.clear();
      write_records(*page.record, page.text, page.before);
      return spool_.append(page.text);
    }
    VL_TRY(spool_.append(page.text));
    if (page.resume == PageOut::kNoRest) return {};
    rest_.clear();
    VL_TRY(write_rest(page));
    return spool_.append(rest_);
  }

  // Prints the array, or null when no page held an element.
  vl::Status print(vl::Output& out, size_t total) {
    std::string tail = "null";
    if (total > 0) {
      tail.clear();
      json::Writer w(tail, kPrintIndent);
      w.continue_array(total);
      w.end_array();
    }
    tail += '\n';
    VL_TRY(spool_.append(tail));
    if (auto written = spool_.copy_to(out); !written) {
      return fail(errors::WithContext(written.error(), "Failed to pretty-print JSON"));
    }
    return {};
  }

 private:
  static void write_records(const PageRecord& page, std::string& text, size_t before) {
    if (page.count() == 0) return;
    json::Writer w = page_writer(text, before);
    page.write_list(w, 0);
  }

  // The elements the fetching thread left, from where it stopped to the
  // list's end (the rest of the answer it checked). Should they not be
  // plain, the answer is read the usual way, with the usual errors, with
  // the page's record as scratch.
  vl::Status write_rest(PageOut& page) {
    const size_t before = page.before + page.written;
    if (write_elements(page, before)) return {};
    rest_.clear();
    VL_TRY(decode_answer(reader_, Query(page.operation), page.answer, page.record->ref()));
    if (page.record->count() == 0) return {};
    json::Writer w = page_writer(rest_, before);
    page.record->write_list(w, page.written);
    return {};
  }

  bool write_elements(PageOut& page, size_t before) {
    const json::TypeDesc& elem = element_type(page.record->ref().type->record());
    json::Scanner in(std::string_view(page.answer).substr(page.resume));
    json::Writer w = page_writer(rest_, before);
    do {
      if (!json::transcode(elem, in, w)) return false;
    } while (in.consume(','));
    return in.consume(']');
  }

  gqlapi::AnswerReader reader_;
  std::string rest_;
  vl::Spool spool_;
};

// The page being read, and the pages on their way to the pending output.
class PagePrinter {
 public:
  PagePrinter(vl::Output& out, size_t fetcher_share, std::function<std::unique_ptr<PageRecord>()> make)
      : out_(out), fetcher_share_(fetcher_share), make_(std::move(make)) {}

  // Hands the page read last to the writing thread, and readies the next
  // one. A page already handled lends its buffers to the next one: its
  // texts' storage, and its record, which a read replaces in place.
  vl::Status begin(const Operation& operation) {
    if (current_) {
      VL_TRY(writer_.push(std::move(*current_)));
      current_.reset();
    }
    if (auto spare = writer_.take_spare()) {
      current_ = std::move(*spare);
    } else {
      current_.emplace();
      current_->record = make_();
    }
    current_->operation = operation.Name();
    current_->text.clear();
    current_->resume = PageOut::kNoRest;
    streamer_.emplace(*current_->record, *current_, total_, fetcher_share_);
    return {};
  }

  void end(bool streamed) {
    PageOut& page = *current_;
    page.streamed = streamed;
    page.before = total_;
    if (streamed) {
      page.written = streamer_->written();
      total_ += streamer_->count();
    } else {
      page.resume = PageOut::kNoRest;
      total_ += page.record->count();
    }
  }

  vl::Status wait() {
    if (current_) {
      VL_TRY(writer_.push(std::move(*current_)));
      current_.reset();
    }
    return writer_.finish();
  }

  vl::Status print() { return pending_.print(out_, total_); }

  PageRecord& current() { return *current_->record; }
  gqlapi::DataStreamer* streamer() { return &*streamer_; }
  [[nodiscard]] size_t total() const { return total_; }

 private:
  vl::Output& out_;
  size_t fetcher_share_;
  std::function<std::unique_ptr<PageRecord>()> make_;
  PendingList pending_;
  OrderedWorker<PageOut> writer_{1, [this](PageOut& page) { return pending_.append(page); }};
  std::optional<PageOut> current_;
  std::optional<PageStreamer> streamer_;
  size_t total_ = 0;
};

PageSinkBase::PageSinkBase(vl::Output& out, size_t fetcher_share, std::function<std::unique_ptr<PageRecord>()> make)
    : printer_(std::make_unique<PagePrinter>(out, fetcher_share, std::move(make))) {}

PageSinkBase::~PageSinkBase() = default;

vl::Status PageSinkBase::begin(const Operation& operation) { return printer_->begin(operation); }

json::Ref PageSinkBase::value() { return printer_->current().ref(); }

gqlapi::DataStreamer* PageSinkBase::fast_path() { return printer_->streamer(); }

vl::Status PageSinkBase::end() {
  printer_->end(streamed());
  return {};
}

size_t PageSinkBase::count() const { return printer_->total(); }

vl::Status PageSinkBase::wait() { return printer_->wait(); }

vl::Status PageSinkBase::print() { return printer_->print(); }

PageRecord& PageSinkBase::current() { return printer_->current(); }

}  // namespace vl::gqlapi
