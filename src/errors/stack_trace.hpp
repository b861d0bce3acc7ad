#pragma once
// Call stacks and call sites of traced errors, and their texts
// "file(function):line".

#include <cstdint>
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

}  // namespace vl::errors
