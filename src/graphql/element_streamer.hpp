#pragma once
// Takes a plain answer whose value is a list one element at a time: each
// element is parsed alone and read into the caller's record as reading the
// whole list would read it, then handed on. The list is never held whole,
// nor the parse tree of more than one element.

#include <functional>
#include <string_view>

#include <simdjson.h>

#include "graphql/answer.hpp"
#include "platform/json/desc.hpp"

namespace vl::graphql {

class ElementStreamer final : public DataStreamer {
 public:
  // Each element is read into `element` (a replacing reference), then `use`
  // is called; `forget` is called when a declined answer drops what `use`
  // was given. A null list, or anything the usual reading might read
  // otherwise or refuse, is declined.
  ElementStreamer(json::Ref element, std::function<void()> use, std::function<void()> forget);

  bool take(json::Scanner& data, std::string_view answer) override;
  void drop() override;

  [[nodiscard]] bool taken() const { return taken_; }

 private:
  bool take_element(json::Scanner& data);

  json::Ref element_;
  std::function<void()> use_;
  std::function<void()> forget_;
  simdjson::dom::parser parser_;
  const char* answer_end_ = nullptr;
  bool taken_ = false;
};

}  // namespace vl::graphql
