#pragma once
// Call stacks and call sites of traced errors, and their texts
// "file(function):line": capturing a stack, describing it on first use, and
// the qualified function names the texts are made of.

#include <cstdint>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace vl::errors {

// Where a call frame is: the package path and source file base name
// ("vl/errors/error.cpp"), the function within the package ("Writer.key")
// and the source line. All empty/0 when the function is unknown.
struct FrameLocation {
  std::string FileName;
  std::string FuncName;
  int Line = 0;
};

// The location described by a qualified name ("vl/json.Writer.key"), the
// function's source file and a line.
FrameLocation locate_frame(std::string_view qualified, std::string_view source_file, int line);

// "file(function):line".
std::string frame_text(const FrameLocation& location);

// The location of a call site as the compiler recorded it.
FrameLocation GetRuntimeContext(const std::source_location& where);

// Where a captured stack begins, seen from the function that passes its own
// return address.
enum class StackStart { OwnFrame, CallerFrame };

// The return addresses of the calling thread's stack, innermost first, for
// the function that calls this directly with `__builtin_return_address(0)`:
// at most 32 are captured from `start` outward and the outermost captured
// one is dropped. Nothing is resolved yet.
std::vector<uintptr_t> capture_trace(const void* own_return_address, StackStart start);

// The frame texts of captured return addresses, in order. Slow on first use:
// it reads the program's debug information.
std::vector<std::string> describe_trace(const std::vector<uintptr_t>& return_addresses);

// The texts of the caller's stack, the caller first (see CaptureTrace).
[[gnu::noinline]] std::vector<std::string> GetTrace();

// A captured call stack whose texts are made on first use: reading the
// debug information is slow, and most errors are never logged.
class LazyTrace {
 public:
  explicit LazyTrace(std::vector<uintptr_t> return_addresses) : return_addresses_(std::move(return_addresses)) {}
  LazyTrace(const LazyTrace&) = delete;
  LazyTrace& operator=(const LazyTrace&) = delete;

  // The frame texts, innermost first; safe to call from several threads.
  [[nodiscard]] const std::vector<std::string>& texts() const;

 private:
  std::vector<uintptr_t> return_addresses_;
  mutable std::once_flag described_;
  mutable std::vector<std::string> texts_;
};

// Qualified function names in the form the frame texts of traced errors use:
// a "/"-separated package path whose last element is the package name, then
// ".", then the function's name within the package ("vl/json.Writer.key").

// The qualified name of a C++ function, given as a demangled name or as the
// compiler's function signature (std::source_location::function_name).
// Leading namespaces form the package path (the global namespace counts as
// the package "main"; anonymous namespaces are left out); classes and the
// function form the name within the package. A scope counts as a namespace
// when its name is all lower case and it has no template arguments, so a
// class named in camel case (hookName) is a class like any other. A lambda
// is "funcN" ("func" when unnumbered) after its enclosing function. Return types, template and function arguments,
// qualifiers, ABI tags and clone suffixes are dropped. Empty for an empty name.
std::string qualified_name(std::string_view demangled);

}  // namespace vl::errors
