#include "platform/base/spool.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vl {
namespace {

Status errno_error(const char* what) { return fail(std::string(what) + ": " + std::strerror(errno)); }

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error("write pending output");
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

int open_temp_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string base = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = base + "/vl-mendora-cli-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

}  // namespace

Spool::~Spool() {
  if (fd_ >= 0) ::close(fd_);
}

Status Spool::spill() {
  if (fd_ < 0) {
    fd_ = open_temp_file();
    if (fd_ < 0) return errno_error("create temporary file");
  }
  VL_TRY(write_all(fd_, buffer_));
  buffer_.clear();  // keeps its capacity for the next page
  return {};
}

Status Spool::settle() {
  if (buffer_.size() < threshold_) return {};
  return spill();
}

Status Spool::copy_to(Output& out) {
  if (fd_ >= 0) {
    if (::lseek(fd_, 0, SEEK_SET) < 0) return errno_error("rewind pending output");
    std::string chunk(1u << 20, '\0');
    for (;;) {
      ssize_t n = ::read(fd_, chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno_error("read pending output");
      }
      if (n == 0) break;
      VL_TRY(out.write(std::string_view(chunk.data(), static_cast<size_t>(n))));
    }
  }
  return out.write(buffer_);
}

}  // namespace vl
