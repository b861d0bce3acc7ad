#include "gqlapi/print_streamer.hpp"

#include "errors/error.hpp"
#include "platform/json/transcode.hpp"
#include "platform/json/writer.hpp"

namespace vl::gqlapi {
namespace {

constexpr int kIndent = 4;
// Pieces of about this size go to the spool.
constexpr size_t kPieceSize = 1u << 20;

}  // namespace

void PrintStreamer::drain(void* context, std::string& text) {
  auto& self = *static_cast<PrintStreamer*>(context);
  if (self.spooled_) self.spooled_ = self.spool_->append(text);
  text.clear();
}

bool PrintStreamer::take(json::Scanner& data, std::string_view) {
  // A null answer prints the result as it started, which the caller's
  // usual printing knows.
  if (data.peek() == 'n') return false;
  spool_ = std::make_unique<vl::Spool>();
  spooled_ = {};
  piece_.clear();
  piece_.reserve(kPieceSize + 4096);
  json::Writer w(piece_, kIndent);
  w.drain_into(&PrintStreamer::drain, this, kPieceSize);
  // A spool that cannot hold the text (no room for its temporary file)
  // leaves the value to the usual printing, which needs none.
  taken_ = json::transcode(type_, data, w) && spooled_;
  return taken_;
}

void PrintStreamer::drop() {
  spool_.reset();
  piece_ = std::string();
  taken_ = false;
}

vl::Status PrintStreamer::print(vl::Output& out) {
  piece_ += '\n';
  vl::Status done = spool_->append(piece_);
  if (done) done = spool_->copy_to(out);
  drop();
  if (!done) return fail(errors::WithContext(done.error(), "Failed to pretty-print JSON"));
  return {};
}

}  // namespace vl::gqlapi
