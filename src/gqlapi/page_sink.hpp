#pragma once
// The page sink: the pages of a listing printed as one indented JSON array.

#include <cstddef>
#include <functional>
#include <memory>

#include "gqlapi/sink.hpp"

namespace vl::gqlapi {

// One page's record, type-erased for the page sink.
class PageRecord {
 public:
  virtual ~PageRecord() = default;
  // The record, read replacing what it held (its storage is reused).
  virtual json::Ref ref() = 0;
  // The elements of its list member.
  [[nodiscard]] virtual size_t count() const = 0;
  // Writes each of them from position `from` on to `w`, as elements of the
  // array `w` has open.
  virtual void write_list(json::Writer& w, size_t from) const = 0;
};

class PagePrinter;

// The part of PageSink that knows nothing of the page's type.
class PageSinkBase : public Sink {
 public:
  ~PageSinkBase() override;

  vl::Status begin(const Operation& operation) override;
  json::Ref value() override;
  gqlapi::DataStreamer* fast_path() override;
  vl::Status end() override;

  // The elements of all pages read so far.
  [[nodiscard]] size_t count() const;
  // Waits until every page read is in the pending output; the first failure.
  vl::Status wait();
  // Prints the pending output: one array of every page's elements, or null
  // when no page held one. Call after `wait`.
  vl::Status print();

 protected:
  PageSinkBase(vl::Output& out, size_t fetcher_share, std::function<std::unique_ptr<PageRecord>()> make);
  PageRecord& current();

 private:
  std::unique_ptr<PagePrinter> printer_;
};

// Printed page by page: runs with the same sink read the pages of one
// listing, each answer a record of type Page whose member `list` holds the
// page's elements. Their elements are written as one indented JSON array to
// pending output (kept in memory while small, then in a temporary file), so
// memory does not grow with the number of pages, and nothing is printed
// unless every page came in. A plain page's first `fetcher_share` elements
// are written by the fetching thread straight from the answer's text; a
// background thread writes the rest, or the records of a page that was not
// plain, while the next page is fetched.
template <class Page, class Elem>
class PageSink final : public PageSinkBase {
 public:
  PageSink(json::List<Elem> Page::*list, vl::Output& out, size_t fetcher_share)
      : PageSinkBase(out, fetcher_share, [list] { return std::make_unique<Typed>(list); }) {}

  // The page the last run read; valid until the next run. Its list member
  // holds nothing useful.
  Page& page() { return static_cast<Typed&>(current()).page; }

 private:
  struct Typed final : PageRecord {
    explicit Typed(json::List<Elem> Page::*l) : list(l) {}
    json::Ref ref() override { return json::replacing(page); }
    [[nodiscard]] size_t count() const override {
      const auto& items = page.*list;
      return items ? items->size() : 0;
    }
    void write_list(json::Writer& w, size_t from) const override {
      if (const auto& items = page.*list) {
        for (size_t i = from; i < items->size(); ++i) json::write(w, (*items)[i]);
      }
    }

    Page page;
    json::List<Elem> Page::*list;
  };
};

}  // namespace vl::gqlapi
