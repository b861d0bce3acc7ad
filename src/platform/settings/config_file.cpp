#include "platform/settings/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <fmt/format.h>

#include "platform/settings/file_error.hpp"

namespace vl::settings {

namespace {

// Closes the descriptor when the read is over, whichever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

Result<std::string> read_all(int fd, const std::string& path) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(file_error("read", path, errno));
    if (n == 0) return content;
    if (content.size() + static_cast<std::size_t>(n) > kMaxConfigFileBytes) {
      return fail(fmt::format("read {}: file too large (limit {} bytes)", path, kMaxConfigFileBytes));
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

Result<std::string> read_config_file(const std::string& path) {
  // O_NONBLOCK keeps open() from waiting for the writer of a FIFO; reads
  // block again so that a pipe (e.g. from process substitution) is read whole.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return fail(file_error("open", path, errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(file_error("read", path, errno));
  if (S_ISDIR(st.st_mode)) return fail(file_error("read", path, EISDIR));
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return read_all(fd.get(), path);
}

}  // namespace vl::settings
