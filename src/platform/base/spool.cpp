/*
 * Pending bytes start in buffer_ and, once they reach the threshold, move for good to a temporary
 * file. append chooses between the two, spill makes the one-way move, and copy_to replays
 * everything, inside the kernel where it can. The file offset is shared state: it has to stand at
 * the end of the file between calls, because write_all writes wherever it stands.
 */
#include "platform/base/spool.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace vl {
namespace {

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error("write pending output", errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

int open_temp_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string base = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  // O_TMPFILE creates a file without a name, but not every file system supports it. The fallback
  // below makes a named file and unlinks it at once, so that the data goes when the descriptor is
  // closed.
  int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = base + "/vl-mendora-cli-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

// Copies the temporary file to `out_fd` inside the kernel. Returns false
// when the kernel cannot do it for this kind of file before anything moved.
Result<bool> send_file(int in_fd, int out_fd) {
  off_t size = ::lseek(in_fd, 0, SEEK_END);
  if (size < 0) return fail(os_error("measure pending output", errno));
  off_t offset = 0;
  while (offset < size) {
    ssize_t n = ::sendfile(out_fd, in_fd, &offset, static_cast<size_t>(size - offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      // sendfile refuses some outputs with EINVAL, such as one opened for appending. Nothing has
      // moved yet, so copy_to can still send it all with read and write.
      if (offset == 0 && (errno == EINVAL || errno == ENOSYS)) return false;
      return fail(os_error("write", errno));
    }
    if (n == 0) return fail("write: pending output ended early");
  }
  return true;
}

}  // namespace

Spool::~Spool() {
  if (fd_ >= 0) ::close(fd_);
}

Status Spool::spill() {
  if (fd_ < 0) {
    fd_ = open_temp_file();
    if (fd_ < 0) return fail(os_error("create temporary file", errno));
  }
  VL_TRY(write_all(fd_, buffer_));
  // Emptied so that the final write in copy_to does not send these bytes twice.
  buffer_ = std::string();
  return {};
}

Status Spool::append(std::string_view data) {
  if (fd_ < 0 && buffer_.size() + data.size() < threshold_) {
    buffer_ += data;
    size_ += data.size();
    return {};
  }
  VL_TRY(spill());
  VL_TRY(write_all(fd_, data));
  size_ += data.size();
  return {};
}

Status Spool::truncate(uint64_t size) {
  if (size >= size_) return {};
  // ftruncate leaves the offset alone: cutting 300000 bytes to 290000 without the seek would make
  // the next append start at 300000, after 10000 zero bytes.
  if (fd_ < 0) {
    buffer_.resize(size);
  } else if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
    // Once spilled, everything pending is in the file.
    return fail(os_error("drop pending output", errno));
  }
  size_ = size;
  return {};
}

Status Spool::copy_to(Output& out) {
  if (fd_ >= 0 && out.direct_fd() >= 0) {
    VL_TRY_ASSIGN(const bool sent, send_file(fd_, out.direct_fd()));
    if (sent) return out.write(buffer_);
  }
  if (fd_ >= 0) {
    if (::lseek(fd_, 0, SEEK_SET) < 0) return fail(os_error("rewind pending output", errno));
    std::string chunk(1u << 20, '\0');
    for (;;) {
      ssize_t n = ::read(fd_, chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(os_error("read pending output", errno));
      }
      if (n == 0) break;
      VL_TRY(out.write(std::string_view(chunk.data(), static_cast<size_t>(n))));
    }
  }
  return out.write(buffer_);
}

}  // namespace vl
