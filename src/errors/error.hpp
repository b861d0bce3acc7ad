#pragma once
// Making traced errors (VLError, declared with the other error kinds): an
// error built in layers, each with a message, optional fields and the source
// location of the code that added it, plus the call stack taken where the
// error was first made and, when it wraps an error of another kind, that
// error as its root. And the plain error log, which writes any error as one
// info entry.

#include <optional>
#include <source_location>
#include <string>

#include "errors/stack_trace.hpp"
#include "platform/base/error.hpp"
#include "platform/json/value.hpp"

namespace vl::errors {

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

// The plain error log: any error as one info entry with flat fields.

// Logs `err` at level info with its text as the message. A traced error in
// its chain of causes contributes its merged layer fields, "error" (its text)
// and "error_stack" (its stack); otherwise the only field is "error" with the
// text of `err`.
void LogInfoPlain(const vl::Error& err);

}  // namespace vl::errors
