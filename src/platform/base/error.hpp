#pragma once
// The error value shared by every layer, and every kind of error the program
// makes, each with its text. Errors travel as values (`Result<T>` /
// `Status`); no exception crosses a module boundary.
//
// Each kind is declared here so that a reader finds them all in one place;
// what a kind needs beyond the standard library (escaping, the stack of a
// traced error) is defined in the module that makes errors of that kind, so
// this header depends on nothing but the standard library.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {

class Error;

// Where the program's own line feeds and tabs stand in an error's text: the
// byte offsets of the characters that lay out a message of several lines,
// ascending. The "Error:" line writes these as they are and shows every
// other line feed or control character escaped, so a text from outside (an
// answer, a file, a typed word) cannot start a line of its own whatever
// message it ends up in. An error has no layout unless it is made with one.
using Layout = std::vector<std::size_t>;

// The layout of `own`, a text of the program's own whose line feeds and tabs
// lay it out, standing at byte `at` of an error's text.
inline Layout layout_of(std::string_view own, std::size_t at = 0) {
  Layout out;
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (own[i] == '\n' || own[i] == '\t') out.push_back(at + i);
  }
  return out;
}

// Appends `layout`, of a text that stands at byte `at`, to `to`.
inline void append_layout(Layout& to, const Layout& layout, std::size_t at) {
  for (std::size_t offset : layout) to.push_back(at + offset);
}

// The polymorphic body of an error. The error kinds below derive from it.
class ErrorBody {
 public:
  virtual ~ErrorBody() = default;
  // The full text of the error, as the user reads it.
  [[nodiscard]] virtual std::string text() const = 0;
  // The error this one wraps, if any ("%w" in the design's formats).
  [[nodiscard]] virtual const Error* cause() const { return nullptr; }
  // The program's own line breaks in text(); none: the text is one line.
  [[nodiscard]] virtual Layout layout() const { return {}; }
};

class Error {
 public:
  explicit Error(std::shared_ptr<const ErrorBody> body) : body_(std::move(body)) {}

  [[nodiscard]] std::string message() const { return body_->text(); }
  [[nodiscard]] Layout layout() const { return body_->layout(); }
  [[nodiscard]] const ErrorBody& body() const { return *body_; }
  [[nodiscard]] const Error* cause() const { return body_->cause(); }

  // Finds the first error of kind T in the chain made by wrapping (this
  // error first, then its causes).
  template <class T>
  [[nodiscard]] const T* find() const {
    for (const Error* e = this; e != nullptr; e = e->cause()) {
      if (const auto* hit = dynamic_cast<const T*>(e->body_.get())) return hit;
    }
    return nullptr;
  }

  // Is this error (not its causes) of kind T?
  template <class T>
  [[nodiscard]] const T* as() const {
    return dynamic_cast<const T*>(body_.get());
  }

 private:
  std::shared_ptr<const ErrorBody> body_;
};

// ---------------------------------------------------------------------------
// The error kinds.

// A plain error with a fixed text.
class TextError : public ErrorBody {
 public:
  explicit TextError(std::string text, Layout layout = {}) : text_(std::move(text)), layout_(std::move(layout)) {}
  [[nodiscard]] std::string text() const override { return text_; }
  [[nodiscard]] Layout layout() const override { return layout_; }

 private:
  std::string text_;
  Layout layout_;
};

// An error whose text was formatted around a cause, keeping the cause
// reachable (the "%w" of the formats).
class WrappedError : public ErrorBody {
 public:
  WrappedError(std::string text, Error cause, Layout layout = {})
      : text_(std::move(text)), cause_(std::move(cause)), layout_(std::move(layout)) {}
  [[nodiscard]] std::string text() const override { return text_; }
  [[nodiscard]] const Error* cause() const override { return &cause_; }
  [[nodiscard]] Layout layout() const override { return layout_; }

 private:
  std::string text_;
  Error cause_;
  Layout layout_;
};

namespace json {

// A fault the JSON reader found: the reason (the error's text) and the byte
// offset of the offending character. A text that ends too early has no
// offset: its end is the place.
class SyntaxError : public ErrorBody {
 public:
  SyntaxError(std::string reason, std::optional<size_t> offset) : reason_(std::move(reason)), offset_(offset) {}
  [[nodiscard]] std::string text() const override { return reason_; }
  [[nodiscard]] std::optional<size_t> offset() const { return offset_; }

 private:
  std::string reason_;
  std::optional<size_t> offset_;
};

// JSON that has the wrong type for the member it is read into, as in
// `json: cannot unmarshal string into field "allow_reboot" of type bool`.
class UnmarshalTypeError : public ErrorBody {
 public:
  // `got` describes the JSON value ("string", "number 1.5"); `path` is the
  // dotted member path, empty for the top-level value.
  UnmarshalTypeError(std::string got, std::string type, std::string path)
      : got_(std::move(got)), type_(std::move(type)), path_(std::move(path)) {}
  [[nodiscard]] std::string text() const override {
    if (path_.empty()) return "json: cannot unmarshal " + got_ + " into value of type " + type_;
    return "json: cannot unmarshal " + got_ + " into field \"" + path_ + "\" of type " + type_;
  }
  [[nodiscard]] const std::string& got() const { return got_; }
  [[nodiscard]] const std::string& type() const { return type_; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string got_;
  std::string type_;
  std::string path_;
};

class Value;

}  // namespace json

namespace net {

// "POST" -> "Post": the method as it is named in transport error texts.
inline std::string method_title(std::string_view method) {
  std::string out(method);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return out;
}

// The URL as messages show it: it comes from the user's settings, so its
// control bytes (a line feed among them) are shown as \xNN rather than
// breaking the message into false lines. Other characters are left to the
// printing of the whole message.
inline std::string shown_url(std::string_view url) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// Every transport-level failure of an HTTP request (malformed URL, name
// resolution, refused connection, TLS, time limits, a connection lost
// mid-answer, an oversized answer). Callers tell it apart from answers the
// server gave with `error.find<vl::net::TransportError>()`.
class TransportError : public ErrorBody {
 public:
  TransportError(std::string method, std::string url, std::string reason)
      : method_(std::move(method)), url_(std::move(url)), reason_(std::move(reason)) {}

  // Post "https://host/path": the reason
  [[nodiscard]] std::string text() const override {
    return method_title(method_) + " \"" + shown_url(url_) + "\": " + reason_;
  }
  [[nodiscard]] const std::string& method() const { return method_; }
  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::string method_;
  std::string url_;
  std::string reason_;
};

}  // namespace net

namespace prompt {

// A prompt stopped with Ctrl-C or SIGINT.
class InterruptedError : public ErrorBody {
 public:
  [[nodiscard]] std::string text() const override { return "interrupted"; }
};

}  // namespace prompt

namespace gqlapi {

// One entry of a GraphQL answer's "errors" list, and the client's own error
// for an unexpected HTTP status.
class GraphQLError : public ErrorBody {
 public:
  std::string Message;
  std::optional<std::string> ErrorType;
  std::optional<int64_t> HttpCode;

  // "graphql: " and the message. The service's message is shown escaped
  // (text::printable_text, hence defined with the GraphQL client): it may
  // hold line feeds or terminal controls that would forge what the operator
  // reads.
  [[nodiscard]] std::string text() const override;
  [[nodiscard]] std::string Type() const { return ErrorType.value_or(""); }
  [[nodiscard]] int64_t Code() const { return HttpCode.value_or(0); }
};

}  // namespace gqlapi

namespace errors {

class LazyTrace;

// Key-value data attached to a layer of a traced error; never changed once
// attached.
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

// A traced error: built in layers, each with a message, optional fields and
// the source location of the code that added it, plus the call stack taken
// where the error was first made and, when it wraps an error of another
// kind, that error as its root. Made by errors::New and errors::WithContext
// (errors/error.hpp), which also define its members.
class VLError : public ErrorBody {
 public:
  VLError(std::vector<Cause> causes, std::shared_ptr<const LazyTrace> stack, std::optional<vl::Error> root);

  // The messages of all layers, outermost first, joined by ": ".
  [[nodiscard]] std::string text() const override {
    std::string out;
    for (const auto& layer : causes_) {
      if (&layer != &causes_.front()) out += ": ";
      out += layer.Message;
    }
    return out;
  }
  // The foreign error that was wrapped (Unwrap), so a search through causes
  // reaches it.
  [[nodiscard]] const vl::Error* cause() const override;
  // The layout of the foreign error, which ends the text; the layers'
  // own messages are one line each.
  [[nodiscard]] Layout layout() const override;

  // Outermost (most recently added) first; never empty.
  [[nodiscard]] const std::vector<Cause>& Causes() const { return causes_; }
  // Frame texts, innermost first, from where the error was first made.
  [[nodiscard]] const std::vector<std::string>& Stack() const;
  [[nodiscard]] const std::optional<vl::Error>& RootError() const { return root_; }
  // The fields of all layers in one map; on equal keys the outer layer wins.
  [[nodiscard]] ::vl::errors::Fields get_merged_fields() const;

  // The captured stack, shared by every error wrapped around this one.
  [[nodiscard]] const std::shared_ptr<const LazyTrace>& captured_stack() const { return stack_; }

 private:
  std::vector<Cause> causes_;
  std::shared_ptr<const LazyTrace> stack_;
  std::optional<vl::Error> root_;
};

}  // namespace errors

// ---------------------------------------------------------------------------
// Making errors.

// Makes a plain error with the given text, shown on one line.
inline Error make_error(std::string text) { return Error(std::make_shared<TextError>(std::move(text))); }

// The same with the program's own line breaks of `text` at `layout`.
inline Error make_error(std::string text, Layout layout) {
  return Error(std::make_shared<TextError>(std::move(text), std::move(layout)));
}

// A message of several lines wholly the program's own: every line feed and
// tab of `own` lays it out. Nothing from outside may be part of `own`.
inline Error make_multiline_error(std::string own) {
  Layout layout = layout_of(own);
  return make_error(std::move(own), std::move(layout));
}

// "context: cause" with the cause kept: the way to add context to an error.
// The cause's own line breaks stay line breaks; the context is one line.
inline Error with_prefix(const std::string& context, Error cause) {
  std::string text = context + ": " + cause.message();
  Layout layout;
  append_layout(layout, cause.layout(), context.size() + 2);
  return Error(std::make_shared<WrappedError>(std::move(text), std::move(cause), std::move(layout)));
}

// Makes an error whose full text is `text` (already formatted around the
// cause's text) and whose cause is `cause`. Only for texts that are not
// "context: cause", which with_prefix makes: a cause with its place after
// it, a cause after a text that ends in a space. The text is one line.
inline Error wrap_error(std::string text, Error cause) {
  return Error(std::make_shared<WrappedError>(std::move(text), std::move(cause)));
}

// `own`, the program's own text of one or more lines, followed by the
// cause's text, with the cause kept: "...\n\nAPI response message:\n%w".
// The line feeds and tabs of `own` and the cause's own line breaks stay.
inline Error wrap_multiline(const std::string& own, Error cause) {
  std::string text = own + cause.message();
  Layout layout = layout_of(own);
  append_layout(layout, cause.layout(), own.size());
  return Error(std::make_shared<WrappedError>(std::move(text), std::move(cause), std::move(layout)));
}

// How os_error words the reason of an errno value.
enum class OsReason {
  System,     // as the C library words it: "No such file or directory"
  LowerCase,  // in English, starting in lower case: "no such file or directory"
};

// The reason text of errno value `err`.
inline std::string errno_text(int err, OsReason style) {
  if (style == OsReason::System) return std::strerror(err);
  // strerrordesc_np is untranslated and thread-safe, unlike strerror.
  const char* desc = strerrordesc_np(err);
  std::string text = desc != nullptr ? std::string(desc) : std::string("errno ").append(std::to_string(err));
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// A failed operation on a file (or another named thing) as the operating
// system reports it: "<op> <path>: <reason of err>", e.g.
// "open /home/u/x.yml: no such file or directory". The path is shown as
// given: a caller that shows a path the user typed escapes it first.
inline Error os_error(std::string_view op, std::string_view path, int err, OsReason style = OsReason::System) {
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += errno_text(err, style);
  return make_error(std::move(text));
}

// The same for an operation on no named thing: "<op>: <reason of err>".
inline Error os_error(std::string_view op, int err, OsReason style = OsReason::System) {
  std::string text(op);
  text += ": ";
  text += errno_text(err, style);
  return make_error(std::move(text));
}

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail(std::string text) { return std::unexpected<Error>(make_error(std::move(text))); }

}  // namespace vl

// Returns early from the enclosing function with the error of a failed
// `Status`/`Result` expression.
#define VL_TRY(expr)                                                           \
  do {                                                                         \
    auto vl_try_result_ = (expr);                                              \
    if (!vl_try_result_) return ::vl::fail(std::move(vl_try_result_.error())); \
  } while (0)

#define VL_TRY_CONCAT(a, b) a##b
#define VL_TRY_NAME(line) VL_TRY_CONCAT(vl_try_assign_, line)

// Declares (or assigns) `var` with the value of a `Result` expression, or
// returns early from the enclosing function with its error:
//   VL_TRY_ASSIGN(auto config, read_config(path));
// The result itself lives on, moved from, until the end of the scope.
#define VL_TRY_ASSIGN(var, expr)                                                           \
  auto VL_TRY_NAME(__LINE__) = (expr);                                                     \
  if (!VL_TRY_NAME(__LINE__)) return ::vl::fail(std::move(VL_TRY_NAME(__LINE__).error())); \
  var = std::move(*VL_TRY_NAME(__LINE__))
