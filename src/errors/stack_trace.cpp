#include "errors/stack_trace.hpp"

#include <backtrace.h>

#include <fmt/format.h>
#include <algorithm>
#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

#include "errors/qualified_name.hpp"

namespace vl::errors {
namespace {

constexpr size_t kMaxFrames = 32;
// Room for the frames of the capturing routines, found and left out below.
constexpr size_t kCaptureSlack = 8;

// The return addresses of the calling thread's stack, starting with the
// caller of this function.
[[gnu::noinline]] std::vector<uintptr_t> capture_return_addresses(size_t max) {
  boost::stacktrace::stacktrace trace(1, max);
  std::vector<uintptr_t> out;
  out.reserve(trace.size());
  for (const auto& frame : trace) out.push_back(reinterpret_cast<uintptr_t>(frame.address()));
  return out;
}

void ignore_error(void* /*data*/, const char* /*msg*/, int /*errnum*/) {}

// One reader of the program's debug information for the whole process,
// created in its thread-safe mode.
backtrace_state* debug_info() {
  static backtrace_state* state = backtrace_create_state(nullptr, 1, ignore_error, nullptr);
  return state;
}

struct RawFrame {
  std::string function;  // linkage or plain name
  std::string file;
  int line = 0;
};

// Collects the functions at an address, the innermost inlined one first.
int add_function(void* data, uintptr_t /*pc*/, const char* file, int line, const char* function) {
  if (function != nullptr) {
    static_cast<std::vector<RawFrame>*>(data)->push_back({function, file != nullptr ? file : "", line});
  }
  return 0;
}

void take_symbol(void* data, uintptr_t /*pc*/, const char* symbol, uintptr_t /*value*/, uintptr_t /*size*/) {
  if (symbol != nullptr) *static_cast<std::string*>(data) = symbol;
}

// The innermost function at `pc`: with inlining, that is the code written at
// the call. Debug information may name a function without its scope; the
// symbol table then gives the full name, unless the code was inlined.
RawFrame resolve(uintptr_t pc) {
  backtrace_state* state = debug_info();
  if (state == nullptr) return {};
  std::vector<RawFrame> chain;
  backtrace_pcinfo(state, pc, add_function, ignore_error, &chain);
  RawFrame frame = chain.empty() ? RawFrame{} : chain.front();
  if (chain.size() <= 1 && !frame.function.starts_with("_Z")) {
    std::string symbol;
    backtrace_syminfo(state, pc, take_symbol, ignore_error, &symbol);
    if (!symbol.empty()) frame.function = symbol;
  }
  return frame;
}

// Describes a return address by the call just before it.
FrameLocation locate(uintptr_t return_address) {
  RawFrame raw = resolve(return_address - 1);
  if (raw.function.empty()) return {};
  return locate_frame(qualified_name(boost::core::demangle(raw.function.c_str())), raw.file, raw.line);
}

}  // namespace

FrameLocation locate_frame(std::string_view qualified, std::string_view source_file, int line) {
  size_t slash = qualified.rfind('/');
  std::string_view last = slash == std::string_view::npos ? qualified : qualified.substr(slash + 1);
  size_t dot = last.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view path = slash == std::string_view::npos ? qualified : qualified.substr(0, slash);
  std::string_view base = source_file.substr(source_file.rfind('/') + 1);
  return {fmt::format("{}/{}/{}", path, last.substr(0, dot), base), std::string(last.substr(dot + 1)), line};
}

std::string frame_text(const FrameLocation& location) {
  return fmt::format("{}({}):{}", location.FileName, location.FuncName, location.Line);
}

FrameLocation GetRuntimeContext(const std::source_location& where) {
  return locate_frame(qualified_name(where.function_name()), where.file_name(), static_cast<int>(where.line()));
}

std::vector<uintptr_t> capture_trace(const void* own_return_address, StackStart start) {
  std::vector<uintptr_t> raw = capture_return_addresses(kMaxFrames + kCaptureSlack);
  // raw[0] is this function, raw[1] normally the one that called it and
  // raw[2] that one's caller; the return address pins the latter down
  // should anything have been inlined.
  auto anchor = std::find(raw.begin() + std::min<size_t>(1, raw.size()), raw.end(),
                          reinterpret_cast<uintptr_t>(own_return_address));
  size_t caller = anchor == raw.end() ? 2 : static_cast<size_t>(anchor - raw.begin());
  size_t first = std::min(start == StackStart::OwnFrame ? caller - 1 : caller, raw.size());
  size_t end = std::min(first + kMaxFrames, raw.size());
  std::vector<uintptr_t> out(raw.begin() + static_cast<std::ptrdiff_t>(first),
                             raw.begin() + static_cast<std::ptrdiff_t>(end));
  if (!out.empty()) out.pop_back();  // normally the thread's start routine
  return out;
}

std::vector<std::string> describe_trace(const std::vector<uintptr_t>& return_addresses) {
  std::vector<std::string> texts;
  texts.reserve(return_addresses.size());
  for (uintptr_t address : return_addresses) texts.push_back(frame_text(locate(address)));
  return texts;
}

std::vector<std::string> GetTrace() {
  return describe_trace(capture_trace(__builtin_return_address(0), StackStart::CallerFrame));
}

}  // namespace vl::errors
