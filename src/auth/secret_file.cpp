/*
 * Replaces a secret file by filling a temporary file in the same folder and renaming it over the
 * target. Saving a token first calls make_private_dirs, which reports no failure and leaves
 * existing modes alone, so check_private_folder must follow it before anything is written. Each
 * failed step saves errno before its cleanup, because unlink may overwrite it.
 */
#include "auth/secret_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>

namespace vl::auth {
namespace {

std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns a file descriptor and closes it when it goes away.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool close() {
    // Forgets the descriptor before closing it, so that the destructor cannot close the same
    // number again, even when this close fails.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Opens a fresh, owner-only temporary file beside `path`.
Result<std::pair<int, std::string>> open_temp_beside(const std::string& path) {
  // Sharing the target's folder keeps the later rename within one directory. For "/a/t.json" the
  // pattern is "/a/.t.json.tmp-XXXXXX"; mkostemp overwrites the X's in place, so `tmpl` then holds
  // the real name.
  std::string tmpl = parent_of(path) + "/." + base_of(path) + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error("open", tmpl, errno));
  ::fchmod(fd, 0600);  // mkostemp already uses 0600; this makes it independent of that
  return std::pair{fd, tmpl};
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write may accept fewer bytes than asked, so the loop goes on with the rest.
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Flushes the directory entry of a rename to disk; best effort.
void sync_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::unexpected<WriteFailure> failed(WriteStep step, Error cause) {
  return std::unexpected(WriteFailure{step, std::move(cause)});
}

}  // namespace

void make_private_dirs(const std::string& path) {
  std::string dir = parent_of(path);
  // Creates parents before children: for "/a/b/t" the folder is "/a/b", giving "/a" and then, at
  // the final position, "/a/b". Starting at 1 skips the root's slash.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string prefix = dir.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

std::expected<void, WriteFailure> replace_file_atomically(const std::string& path, std::string_view content) {
  auto temp = open_temp_beside(path);
  if (!temp) return failed(WriteStep::Open, temp.error());
  Fd fd(temp->first);
  const std::string& temp_path = temp->second;
  // The flush must come before the rename, or a crash could leave the target's name on incomplete
  // content.
  bool ok = write_all(fd.get(), content) && ::fsync(fd.get()) == 0;
  if (!ok) {
    Error cause = os_error("write", temp_path, errno);
    ::unlink(temp_path.c_str());
    return failed(WriteStep::Write, cause);
  }
  if (!fd.close()) {
    Error cause = os_error("close", temp_path, errno);
    ::unlink(temp_path.c_str());
    return failed(WriteStep::Write, cause);
  }
  // Until this succeeds the old file is untouched, so every earlier failure only has the temporary
  // file to remove.
  if (::rename(temp_path.c_str(), path.c_str()) != 0) {
    Error cause = os_error("rename", path, errno);
    ::unlink(temp_path.c_str());
    return failed(WriteStep::Replace, cause);
  }
  sync_dir(parent_of(path));
  return {};
}

void remove_file_quietly(const std::string& path) { ::unlink(path.c_str()); }

void remove_file_read(const std::string& path, int fd) {
  struct stat opened {};
  struct stat now {};
  // lstat looks at the name itself, so a symbolic link put there does not match. While `fd` is
  // open its inode number cannot be reused, so equal device and inode mean the same file.
  if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &now) != 0) return;
  if (opened.st_dev != now.st_dev || opened.st_ino != now.st_ino) return;
  ::unlink(path.c_str());
}

Status check_private_folder(const std::string& path) {
  const std::string dir = parent_of(path);
  struct stat st {};
  // A folder that cannot be looked at holds nothing yet; the open that
  // follows reports why.
  if (::stat(dir.c_str(), &st) != 0) return {};
  if (!S_ISDIR(st.st_mode)) return fail(fmt::format("folder {}: not a folder", dir));
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    return fail(fmt::format("folder {}: owned by another user (uid {})", dir, st.st_uid));
  }
  // Only write permission counts: mode 0755 passes, while 0775 is refused for its group bit.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return fail(fmt::format("folder {}: writable by group or others (mode {:o})", dir, st.st_mode & 07777));
  }
  return {};
}

}  // namespace vl::auth
