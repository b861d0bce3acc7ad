#pragma once
// Writers for command results and help texts. Commands write through an
// `Output` so tests can capture what would reach standard output.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl {

class Output {
 public:
  virtual ~Output() = default;
  // Writes all of `data` or returns the write error.
  virtual Status write(std::string_view data) = 0;
  // Pushes buffered bytes to their destination.
  virtual Status flush() { return {}; }
  // The file descriptor written to without buffering, or -1: large pending
  // output can then be copied inside the kernel.
  [[nodiscard]] virtual int direct_fd() const { return -1; }
};

// Writes to a file descriptor, retrying short writes.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  Status write(std::string_view data) override;
  [[nodiscard]] int direct_fd() const override { return fd_; }

 private:
  int fd_;
};

// Collects everything written; used by tests and to render texts.
class StringOutput : public Output {
 public:
  Status write(std::string_view data) override {
    text_.append(data);
    return {};
  }
  [[nodiscard]] const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace vl
