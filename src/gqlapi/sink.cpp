#include "gqlapi/sink.hpp"

#include <optional>

#include "errors/error.hpp"
#include "platform/base/spool.hpp"
#include "platform/json/writer.hpp"

namespace vl::gqlapi {
namespace {

// The type of a list's elements (of a list, or an optional one).
const json::TypeDesc& element_type(const json::TypeDesc& list) {
  return list.kind == json::TypeKind::Optional ? *list.elem->elem : *list.elem;
}

}  // namespace

// A list result printed as it is read: each element is written to held-back
// output as it comes and dropped. Held output that cannot go to a temporary
// file (no room for one) stays in memory.
class HeldList final : public json::ElementUse {
 public:
  explicit HeldList(json::Ref result) : result_(result), element_(element_type(*result.type)) {}

  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] bool null() const { return null_; }

  vl::Status restart(bool null) override {
    drop();
    started_ = true;
    null_ = null;
    writer_.emplace(piece_, kPrintIndent);
    writer_->drain_into(&HeldList::drain, this, kHeldPieceSize);
    writer_->begin_array();
    return {};
  }
  vl::Status use(const void* element) override {
    element_.encode(element_, *writer_, element);
    return {};
  }
  void drop() {
    started_ = false;
    writer_.reset();
    piece_.clear();
    spool_.reset();
    in_memory_.clear();
  }

  vl::Status print(vl::Output& out) {
    writer_->end_array();
    piece_ += '\n';
    hold(piece_);
    vl::Status done = spool_ ? spool_->copy_to(out) : vl::Status{};
    if (done) done = out.write(in_memory_);
    drop();
    if (!done) return fail(errors::WithContext(done.error(), "Failed to pretty-print JSON"));
    return {};
  }

 private:
  static void drain(void* context, std::string& text) {
    static_cast<HeldList*>(context)->hold(text);
    text.clear();
  }
  void hold(std::string_view text) {
    if (!spool_) spool_ = std::make_unique<vl::Spool>();
    if (in_memory_.empty() && spool_->append(text)) return;
    in_memory_.append(text);
  }

  json::Ref result_;
  const json::TypeDesc& element_;
  bool started_ = false;
  bool null_ = false;
  std::string piece_;
  std::optional<json::Writer> writer_;
  std::unique_ptr<vl::Spool> spool_;
  std::string in_memory_;  // what the spool could not take, after what it holds
};

PrintSink::PrintSink(json::Ref result, vl::Output& out) : result_(result), out_(out) {
  if (result.type->each != nullptr) list_ = std::make_unique<HeldList>(result);
}

PrintSink::~PrintSink() = default;

vl::Status PrintSink::read(json::Reader& in) {
  if (!list_) return json::decode(in, result_);
  return json::decode_elements(in, result_, result_.ptr, *list_);
}

void PrintSink::drop() {
  if (list_) list_->drop();
}

vl::Status PrintSink::end() {
  if (!list_ || !list_->started()) return PrettyPrint(result_, out_);
  if (list_->null()) {
    list_->drop();
    result_.type->reset(*result_.type, result_.ptr);
    return PrettyPrint(result_, out_);
  }
  return list_->print(out_);
}

vl::Status TextSink::end() {
  VL_TRY(out_.write(text_));
  return out_.write("\n");
}

vl::Status PrettyPrint(json::Ref data, vl::Output& out) {
  std::string text;
  json::Writer writer(text, 4);
  json::encode(writer, data);
  text += '\n';
  if (auto written = out.write(text); !written) {
    return fail(errors::WithContext(written.error(), "Failed to pretty-print JSON"));
  }
  return {};
}

}  // namespace vl::gqlapi
