/*
 * Gives a test a uniquely named directory that disappears with its owner, and reads and writes
 * whole files there or at any other path. An empty path_ means that nothing is owned, which is the
 * state after a failed creation, a move or a removal. System call failures are reported as test
 * failures and the caller gets an empty or false result.
 */
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace vl::testing {
namespace fs = std::filesystem;

namespace {

fs::path temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? fs::path(tmp) : fs::path("/tmp");
}

// Gives the owner full access to every directory below `root`, so that a test
// that took permissions away cannot make the clean-up fail.
void restore_access(const fs::path& root) {
  std::error_code ec;
  ::chmod(root.c_str(), 0700);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // The mode is changed before increment() descends, so a directory without permissions can be
    // opened in time. Symbolic links are left out because chmod() follows them and would alter a
    // target outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part of the data: if 6 of 10 bytes are accepted, the next round offers
    // the remaining 4.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (temp_root() / "vl-test-XXXXXX").string();
  // mkdtemp() replaces the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory from " << pattern << ": " << std::strerror(errno);
    return;
  }
  path_ = buf.data();
}

TempDir::~TempDir() { remove(); }

// The source is explicitly emptied; otherwise both objects could try to remove the same directory.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  // Without this test, a self-move would delete the directory it is meant to keep.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void TempDir::remove() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (ec) {
    restore_access(path_);
    ec.clear();
    fs::remove_all(path_, ec);
  }
  if (ec) ADD_FAILURE() << "cannot remove temporary directory " << path_ << ": " << ec.message();
  // Cleared even after a failure, so the destructor does not try again and report it twice.
  path_.clear();
}

fs::path TempDir::write_file(const fs::path& rel, std::string_view content, mode_t mode) const {
  fs::path full = path_ / rel;
  write_file_at(full, content, mode);
  return full;
}

std::string TempDir::read_file(const fs::path& rel) const { return read_file_at(path_ / rel); }

bool write_file_at(const fs::path& path, std::string_view content, mode_t mode) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) {
    ADD_FAILURE() << "cannot create directory " << path.parent_path() << ": " << ec.message();
    return false;
  }
  // The file is opened as 0600 and given its real mode only after writing, so the umask cannot
  // strip bits from `mode`.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path << " for writing: " << std::strerror(errno);
    return false;
  }
  bool ok = write_all(fd, content) && ::fchmod(fd, mode) == 0;
  int saved = errno;
  // close() stands first so that it runs even when writing failed; errno was saved above because
  // close() may change it.
  ok = (::close(fd) == 0) && ok;
  if (!ok) ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(saved);
  return ok;
}

std::string read_file_at(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path << " for reading: " << std::strerror(errno);
    return {};
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A read error also leaves the loop through the next line, and the text read so far is
    // returned.
    if (n < 0) ADD_FAILURE() << "cannot read " << path << ": " << std::strerror(errno);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace vl::testing
