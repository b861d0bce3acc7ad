#pragma once
// The error value shared by every layer: an immutable, cheaply copied handle
// to an error object. Errors travel as values (`Result<T>` / `Status`); no
// exception crosses a module boundary.

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace vl {

class Error;

// The polymorphic body of an error. Concrete error kinds (traced errors,
// GraphQL errors, transport errors) derive from it.
class ErrorBody {
 public:
  virtual ~ErrorBody() = default;
  // The full text of the error, as the user reads it.
  [[nodiscard]] virtual std::string text() const = 0;
  // The error this one wraps, if any ("%w" in the design's formats).
  [[nodiscard]] virtual const Error* cause() const { return nullptr; }
};

class Error {
 public:
  explicit Error(std::shared_ptr<const ErrorBody> body) : body_(std::move(body)) {}

  [[nodiscard]] std::string message() const { return body_->text(); }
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

// A plain error with a fixed text.
class TextError : public ErrorBody {
 public:
  explicit TextError(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] std::string text() const override { return text_; }

 private:
  std::string text_;
};

// An error whose text was formatted around a cause, keeping the cause
// reachable (the "%w" of the formats).
class WrappedError : public ErrorBody {
 public:
  WrappedError(std::string text, Error cause) : text_(std::move(text)), cause_(std::move(cause)) {}
  [[nodiscard]] std::string text() const override { return text_; }
  [[nodiscard]] const Error* cause() const override { return &cause_; }

 private:
  std::string text_;
  Error cause_;
};

// Makes a plain error with the given text.
inline Error make_error(std::string text) {
  return Error(std::make_shared<TextError>(std::move(text)));
}

// Makes an error whose full text is `text` (already formatted around the
// cause's text) and whose cause is `cause`.
inline Error wrap_error(std::string text, Error cause) {
  return Error(std::make_shared<WrappedError>(std::move(text), std::move(cause)));
}

// "context: cause" with the cause kept.
inline Error with_prefix(const std::string& context, Error cause) {
  std::string text = context + ": " + cause.message();
  return wrap_error(std::move(text), std::move(cause));
}

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail(std::string text) { return std::unexpected<Error>(make_error(std::move(text))); }

}  // namespace vl

// Returns early from the enclosing function with the error of a failed
// `Status`/`Result` expression.
#define VL_TRY(expr)                                         \
  do {                                                       \
    auto vl_try_result_ = (expr);                            \
    if (!vl_try_result_) return ::vl::fail(std::move(vl_try_result_.error())); \
  } while (0)
