/*
 * Builds errors as a list of layers, newest first, and flattens them into fields for the log. New
 * starts a list with one layer and a captured stack; WithContext puts a layer in front of a copy
 * of the list, so the error passed in stays as it was. Layers added later share the first stack
 * through a shared pointer, and its frame texts are made when Stack() is first read, which here
 * happens on logging.
 */
#include "errors/error.hpp"

#include <utility>

#include "errors/stack_trace.hpp"
#include "platform/logging/logger.hpp"

namespace vl::errors {
namespace {

Cause make_layer(const std::source_location& where, std::string message, std::optional<Fields> fields) {
  // If no function name can be worked out, the location comes back empty and the layer keeps only
  // its message and fields.
  FrameLocation at = GetRuntimeContext(where);
  return Cause{std::move(message), std::move(fields), std::move(at.FuncName), std::move(at.FileName), at.Line, "error"};
}

vl::Error make_traced(std::vector<Cause> causes, std::shared_ptr<const LazyTrace> stack,
                      std::optional<vl::Error> root) {
  return vl::Error(std::make_shared<VLError>(std::move(causes), std::move(stack), std::move(root)));
}

}  // namespace

// `stack` must not be null, since Stack() dereferences it, and a `root` needs at least one layer,
// since layout() then reads the last one.
VLError::VLError(std::vector<Cause> causes, std::shared_ptr<const LazyTrace> stack, std::optional<vl::Error> root)
    : causes_(std::move(causes)), stack_(std::move(stack)), root_(std::move(root)) {}

const vl::Error* VLError::cause() const { return root_ ? &*root_ : nullptr; }

// The innermost layer carries the foreign error's text as it was when
// wrapped; the layers before it are one line each.
vl::Layout VLError::layout() const {
  if (!root_ || causes_.back().Message != root_->message()) return {};
  const std::string whole = text();
  vl::Layout layout;
  // The root's layout is shifted to where its text begins, counted back from the end: with 30
  // characters in all and an inner message of 12, the offset is 18.
  vl::append_layout(layout, root_->layout(), whole.size() - causes_.back().Message.size());
  return layout;
}

const std::vector<std::string>& VLError::Stack() const { return stack_->texts(); }

Fields VLError::get_merged_fields() const {
  Fields merged;
  for (const auto& layer : causes_) {
    if (!layer.Fields) continue;
    // emplace keeps a key that is already there, so the outer layer wins: id=2 outside and id=1
    // inside give id=2.
    for (const auto& [key, value] : *layer.Fields) merged.emplace(key, value);
  }
  return merged;
}

vl::Error New(std::string message, std::optional<Fields> fields, std::source_location where) {
  // The return address has to be read in this function itself, as capture_trace looks it up to
  // find where the stack should start.
  auto stack = std::make_shared<const LazyTrace>(capture_trace(__builtin_return_address(0), StackStart::OwnFrame));
  return make_traced({make_layer(where, std::move(message), std::move(fields))}, std::move(stack), std::nullopt);
}

vl::Error WithContext(const vl::Error& err, std::string message, std::optional<Fields> fields,
                      std::source_location where) {
  Cause layer = make_layer(where, std::move(message), std::move(fields));
  if (const auto* traced = err.as<VLError>()) {
    std::vector<Cause> causes{std::move(layer)};
    causes.insert(causes.end(), traced->Causes().begin(), traced->Causes().end());
    return make_traced(std::move(causes), traced->captured_stack(), traced->RootError());
  }
  auto stack = std::make_shared<const LazyTrace>(capture_trace(__builtin_return_address(0), StackStart::OwnFrame));
  Cause foreign{.Message = err.message()};
  return make_traced({std::move(layer), std::move(foreign)}, std::move(stack), err);
}

namespace {

vl::json::Value text_list(const std::vector<std::string>& texts) {
  vl::json::Value::Array items;
  items.reserve(texts.size());
  for (const auto& text : texts) items.push_back(vl::json::Value::string(text));
  return vl::json::Value::make_array(std::move(items));
}

// Only an error that is itself traced gives a traced entry: one that merely
// wraps a traced error (the flag parser's "invalid argument" around the
// value's own error) tells its own text, which the inner stack and fields
// do not describe.
Fields plain_log_fields(const vl::Error& err) {
  const VLError* traced = err.as<VLError>();
  if (traced == nullptr) return {{"error", vl::json::Value::string(err.message())}};
  Fields fields = traced->get_merged_fields();
  // Set after the merge, so a layer's own field called "error" or "error_stack" is replaced.
  fields.insert_or_assign("error", vl::json::Value::string(traced->text()));
  fields.insert_or_assign("error_stack", text_list(traced->Stack()));
  return fields;
}

}  // namespace

void LogInfoPlain(const vl::Error& err) {
  auto& logger = vl::logging::Default();
  // Checked before the fields are built, because they would force the slow lookup of the stack's
  // texts.
  if (!logger.enabled(vl::logging::Level::Info)) return;
  logger.Log(vl::logging::Level::Info, err.message(), plain_log_fields(err));
}

}  // namespace vl::errors
