#include "errors/stack_trace.hpp"

#include <backtrace.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include <fmt/format.h>
#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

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

const std::vector<std::string>& LazyTrace::texts() const {
  std::call_once(described_, [this] { texts_ = describe_trace(return_addresses_); });
  return texts_;
}

namespace {

// Demangled names and the compiler's function signatures spell anonymous
// namespaces and lambdas differently.
constexpr std::string_view kAnonymous = "(anonymous namespace)";
constexpr std::string_view kAnonymousSignature = "{anonymous}";
constexpr std::string_view kLambda = "{lambda(";
constexpr std::string_view kLambdaSignature = "<lambda(";
constexpr std::string_view kOperatorChars = "+-*/%^&|~!=<>,[]";

// One "::"-separated part of a demangled name.
struct Element {
  std::string text;
  bool function = false;   // followed by an argument list
  bool anonymous = false;  // an anonymous namespace
  bool lambda = false;
  bool templated = false;  // carries template arguments: a class
};

bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Index just past the bracket group that opens at s[i], nested groups
// included.
size_t skip_group(std::string_view s, size_t i) {
  int depth = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '<' || c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == '>' || c == ')' || c == ']' || c == '}') && --depth == 0) {
      return i + 1;
    }
  }
  return s.size();
}

// "{lambda(int)#2}" -> "func2", numbered within the enclosing function;
// "<lambda(int)>", which has no number, -> "func".
std::string lambda_name(std::string_view group) {
  size_t hash = group.rfind('#');
  std::string digits;
  for (size_t i = hash == std::string_view::npos ? group.size() : hash + 1; i < group.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(group[i])) != 0) digits += group[i];
  }
  return "func" + digits;
}

// Length of the operator name at the start of `rest` ("operator()",
// "operator<<"); conversion, new and delete operators run to their argument
// list and are all called "operator".
size_t operator_length(std::string_view rest, std::string& name) {
  if (rest.substr(8, 2) == "()") {
    name = "operator()";
    return 10;
  }
  size_t j = 8;
  if (j < rest.size() && rest[j] == ' ') {
    while (j < rest.size() && rest[j] != '(') j = (rest[j] == '<' || rest[j] == '[') ? skip_group(rest, j) : j + 1;
    name = "operator";
    return j;
  }
  while (j < rest.size() && kOperatorChars.find(rest[j]) != std::string_view::npos) ++j;
  name = std::string(rest.substr(0, j));
  return j;
}

bool starts_operator(std::string_view rest) {
  return rest.starts_with("operator") && (rest.size() == 8 || !is_ident_char(rest[8]));
}

std::vector<Element> split_elements(std::string_view s) {
  std::vector<Element> out;
  Element cur;
  bool after_args = false;
  auto finish = [&] {
    if (!cur.text.empty() || cur.anonymous) out.push_back(cur);
    cur = {};
  };
  size_t i = 0;
  while (i < s.size()) {
    std::string_view rest = s.substr(i);
    if (rest.starts_with("::")) {
      finish();
      after_args = false;
      i += 2;
    } else if (after_args) {
      break;  // qualifiers and suffixes such as " const" or " [clone .cold]"
    } else if (rest.starts_with(kAnonymous) || rest.starts_with(kAnonymousSignature)) {
      cur.anonymous = true;
      i += rest.starts_with(kAnonymous) ? kAnonymous.size() : kAnonymousSignature.size();
    } else if (rest.starts_with(kLambda) || rest.starts_with(kLambdaSignature)) {
      size_t end = skip_group(s, i);
      cur.text = lambda_name(s.substr(i, end - i));
      cur.lambda = true;
      i = end;
    } else if (cur.text.empty() && starts_operator(rest)) {
      i += operator_length(rest, cur.text);
    } else if (s[i] == '(') {
      i = skip_group(s, i);
      cur.function = true;
      after_args = true;
    } else if (s[i] == '<' || s[i] == '[' || s[i] == '{') {
      cur.templated = cur.templated || s[i] == '<';
      i = skip_group(s, i);
    } else if (s[i] == ' ') {
      out.clear();  // everything so far was the return type
      cur = {};
      ++i;
    } else {
      cur.text += s[i++];
    }
  }
  finish();
  return out;
}

// Demangled names do not say which scope is a namespace and which a class,
// so the scope's whole name decides: namespaces are written in lower case
// alone (vl, cmdline, __cxx11, detail), while types carry an upper-case
// letter somewhere, also those whose name starts in lower case (hookName).
// A scope with template arguments is always a class.
bool is_namespace(const Element& e) {
  if (e.function || e.templated || e.lambda) return false;
  bool letters = false;
  for (char c : e.text) {
    if (std::isupper(static_cast<unsigned char>(c)) != 0) return false;
    letters = letters || std::isalpha(static_cast<unsigned char>(c)) != 0;
  }
  return letters;
}

std::string join(const std::vector<Element>& elements, size_t from, size_t to, char sep) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += sep;
    out += elements[i].text;
  }
  return out;
}

}  // namespace

std::string qualified_name(std::string_view demangled) {
  std::vector<Element> elements;
  for (auto& e : split_elements(demangled)) {
    if (!e.anonymous) elements.push_back(std::move(e));
  }
  // A lambda's call operator is named after the lambda alone.
  if (elements.size() >= 2 && elements[elements.size() - 2].lambda &&
      (elements.back().text == "operator()" || elements.back().text == "_FUN")) {
    elements.pop_back();
  }
  if (elements.empty()) return "";
  size_t packages = 0;
  while (packages + 1 < elements.size() && is_namespace(elements[packages])) ++packages;
  std::string path = packages == 0 ? "main" : join(elements, 0, packages, '/');
  return path + "." + join(elements, packages, elements.size(), '.');
}

}  // namespace vl::errors
