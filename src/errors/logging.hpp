#pragma once
// The plain error log: any error as one info entry with flat fields.

#include "platform/base/error.hpp"

namespace vl::errors {

// Logs `err` at level info with its text as the message. A traced error in
// its chain of causes contributes its merged layer fields, "error" (its text)
// and "error_stack" (its stack); otherwise the only field is "error" with the
// text of `err`.
void LogInfoPlain(const vl::Error& err);

}  // namespace vl::errors
