#include "errors/logging.hpp"

#include "errors/error.hpp"
#include "platform/logging/logger.hpp"

namespace vl::errors {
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
  fields.insert_or_assign("error", vl::json::Value::string(traced->text()));
  fields.insert_or_assign("error_stack", text_list(traced->Stack()));
  return fields;
}

}  // namespace

void LogInfoPlain(const vl::Error& err) {
  auto& logger = vl::logging::Default();
  if (!logger.enabled(vl::logging::Level::Info)) return;
  logger.Log(vl::logging::Level::Info, err.message(), plain_log_fields(err));
}

}  // namespace vl::errors
