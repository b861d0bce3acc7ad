#include "errors/qualified_name.hpp"

#include <cctype>
#include <vector>

namespace vl::errors {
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
