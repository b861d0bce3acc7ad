#pragma once
// The page sink: the pages of a listing printed as one indented JSON array.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "gqlapi/sink.hpp"

namespace vl::gqlapi {

// The most output a listing holds back until its last page has come: 4 GiB,
// far above any real fleet (a million machines with every member filled
// print as less than 3 GB). A service that sends pages without end stops the
// listing here, not when the temporary folder is full.
inline constexpr uint64_t kMaxPendingListing = uint64_t{4} << 30;

class PendingList;

// The part of PageSink that knows nothing of the page's type.
class PageSinkBase : public Sink {
 public:
  ~PageSinkBase() override;

  vl::Status begin(const Operation& operation) override;
  json::Ref value() override { return page_; }
  vl::Status read(json::Reader& in) override;
  void drop() override;
  vl::Status end() override;

  // The elements of all pages read so far.
  [[nodiscard]] size_t count() const;
  // Prints the pending output: one array of every page's elements, or null
  // when no page held one.
  vl::Status print();

 protected:
  PageSinkBase(vl::Output& out, uint64_t pending_limit);
  // Readies the next page: its record `page`, fresh, whose list member is
  // at `list`.
  void next_page(json::Ref page, const void* list) {
    page_ = page;
    list_ = list;
  }

 private:
  std::unique_ptr<PendingList> pending_;
  json::Ref page_{};
  const void* list_ = nullptr;
};

// Printed page by page: runs with the same sink read the pages of one
// listing, each answer a record of type Page whose member `list` holds the
// page's elements. Each element is written, as it is read, to pending
// output (kept in memory while small, then in a temporary file) as an
// element of one indented JSON array, and dropped: memory follows one
// element, whatever the pages hold. Nothing is printed unless every page
// came in. Once the pending output passes `pending_limit` bytes the run
// fails and the listing ends unprinted.
template <class Page, class Elem>
class PageSink final : public PageSinkBase {
 public:
  PageSink(json::List<Elem> Page::*list, vl::Output& out, uint64_t pending_limit = kMaxPendingListing)
      : PageSinkBase(out, pending_limit), list_(list) {}

  vl::Status begin(const Operation& operation) override {
    page_ = Page{};
    next_page(json::ref(page_), &(page_.*list_));
    return PageSinkBase::begin(operation);
  }

  // The page the last run read; valid until the next run. Its list member
  // holds nothing.
  Page& page() { return page_; }

 private:
  json::List<Elem> Page::*list_;
  Page page_{};
};

}  // namespace vl::gqlapi
