#pragma once
// Prints a plain answer's value straight from the answer's text, as
// reading it into its result and printing that would: no records are
// built. The text goes out only once the whole value was taken; until then
// it is held back in pieces (spilled to a temporary file when large), so
// memory stays near the size of the answer.

#include <memory>
#include <string>
#include <string_view>

#include "graphql/answer.hpp"
#include "platform/base/error.hpp"
#include "platform/base/output.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/desc.hpp"

namespace vl::gqlapi {

class PrintStreamer final : public graphql::DataStreamer {
 public:
  // `type` describes the result the value would be read into, which must
  // hold its zero value (an empty list counts as one for a non-null list).
  explicit PrintStreamer(const json::TypeDesc& type) : type_(type) {}

  bool take(json::Scanner& data, std::string_view answer) override;
  void drop() override;

  [[nodiscard]] bool taken() const { return taken_; }
  // Prints the value taken, as the usual printing does.
  vl::Status print(vl::Output& out);

 private:
  static void drain(void* context, std::string& text);

  const json::TypeDesc& type_;
  std::unique_ptr<vl::Spool> spool_;
  std::string piece_;
  vl::Status spooled_;
  bool taken_ = false;
};

}  // namespace vl::gqlapi
