#include "platform/settings/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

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

namespace {

constexpr mode_t kNewFileMode = 0600;
// The owner's permissions, without set-id or sticky bits.
constexpr mode_t kOwnerBits = 0700;

Error write_error(std::string_view op, const std::string& path, int err) {
  return with_prefix("While marshaling config", file_error(op, path, err));
}

// The file that is really replaced: the target of a symbolic link.
std::string resolve_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The existing file's metadata, nullopt for a new file, or the error that
// opening it for writing would give.
Result<std::optional<struct stat>> existing_file(const std::string& target, const std::string& path) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<struct stat>{};
    return fail(file_error("open", path, errno));
  }
  if (S_ISDIR(st.st_mode)) return fail(file_error("open", path, EISDIR));
  // Renaming would replace a file that the user made read-only.
  if (::access(target.c_str(), W_OK) != 0) return fail(file_error("open", path, errno));
  return std::optional<struct stat>{st};
}

Status write_all(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(write_error("write", path, errno));
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return fail(write_error("sync", path, errno));
  return {};
}

// Gives the file the target's owner and group where allowed: the owner only
// with privileges, the group when we belong to it. Says whether the group
// was kept; if not, the file stays ours and our group's.
bool copy_owner(int fd, const struct stat& target) {
  return ::fchown(fd, target.st_uid, target.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), target.st_gid) == 0;
}

// Gives the temporary file the mode (and owner) that the target should have.
void copy_metadata(int fd, const std::optional<struct stat>& existing, FileAccess access) {
  if (!existing) {
    ::fchmod(fd, kNewFileMode);
    return;
  }
  copy_owner(fd, *existing);
  ::fchmod(fd, existing->st_mode & (access == FileAccess::OwnerOnly ? kOwnerBits : 07777));
}

Status fill_and_close(int fd, const std::optional<struct stat>& existing, FileAccess access, std::string_view content,
                      const std::string& path) {
  copy_metadata(fd, existing, access);
  Status written = write_all(fd, content, path);
  if (::close(fd) != 0 && written) return fail(write_error("close", path, errno));
  return written;
}

// The target's name, shortened so that the temporary name stays within the
// length limit of a file name.
std::string temp_stem(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return name.substr(0, 200);
}

void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Status write_file_atomically(const std::string& path, std::string_view content, FileAccess access) {
  const std::string target = resolve_target(path);
  VL_TRY_ASSIGN(const std::optional<struct stat> existing, existing_file(target, path));
  const std::string dir = directory_of(target);
  std::string temp = dir + "/." + temp_stem(target) + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(file_error("open", path, errno));
  Status done = fill_and_close(fd, existing, access, content, path);
  if (done && ::rename(temp.c_str(), target.c_str()) != 0) done = fail(write_error("rename", path, errno));
  if (!done) {
    ::unlink(temp.c_str());
    return done;
  }
  sync_directory(dir);
  return {};
}

}  // namespace vl::settings
