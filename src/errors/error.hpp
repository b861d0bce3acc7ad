#pragma once
// Traced errors: an error built in layers, each with a message, optional
// fields and the source location of the code that added it, plus the call
// stack taken where the error was first made and, when it wraps an error of
// another kind, that error as its root.

#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "errors/lazy_trace.hpp"
#include "platform/base/error.hpp"
#include "platform/json/value.hpp"

namespace vl::errors {

// Key-value data attached to a layer; never changed once attached.
using Fields = std::map<std::string, vl::json::Value>;

// One layer of a traced error.
struct Cause {
  std::string Message;
  std::optional<::vl::errors::Fields> Fields;
  std::string FuncName;
  std::string FileName;
  int Line = 0;
  std::string Severity;  // "error" for layers added by New and WithContext
};

class VLError : public vl::ErrorBody {
 public:
  VLError(std::vector<Cause> causes, std::shared_ptr<const LazyTrace> stack, std::optional<vl::Error> root);

  // The messages of all layers, outermost first, joined by ": ".
  [[nodiscard]] std::string text() const override;
  // The foreign error that was wrapped (Unwrap), so a search through causes
  // reaches it.
  [[nodiscard]] const vl::Error* cause() const override;

  // Outermost (most recently added) first; never empty.
  [[nodiscard]] const std::vector<Cause>& Causes() const { return causes_; }
  // Frame texts, innermost first, from where the error was first made.
  [[nodiscard]] const std::vector<std::string>& Stack() const { return stack_->Texts(); }
  [[nodiscard]] const std::optional<vl::Error>& RootError() const { return root_; }
  // The fields of all layers in one map; on equal keys the outer layer wins.
  [[nodiscard]] ::vl::errors::Fields GetMergedFields() const;

  // The captured stack, shared by every error wrapped around this one.
  [[nodiscard]] const std::shared_ptr<const LazyTrace>& CapturedStack() const { return stack_; }

 private:
  std::vector<Cause> causes_;
  std::shared_ptr<const LazyTrace> stack_;
  std::optional<vl::Error> root_;
};

// A traced error with one layer, located at the caller, with the caller's
// stack. Not inlined, so that its own frame heads the stack.
[[gnu::noinline]] vl::Error New(std::string message, std::optional<Fields> fields = std::nullopt,
                                std::source_location where = std::source_location::current());

// `err` with one more layer located at the caller. A traced error keeps its
// stack and root; any other error becomes the root of a new traced error
// whose inner layer carries its text. `err` itself is left unchanged.
[[gnu::noinline]] vl::Error WithContext(const vl::Error& err, std::string message,
                                        std::optional<Fields> fields = std::nullopt,
                                        std::source_location where = std::source_location::current());

}  // namespace vl::errors
