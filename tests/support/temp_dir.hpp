#pragma once
// A scratch directory for one test: unique, and removed with everything in it
// when the object goes away, also when an assertion ended the test early.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vl::testing {

class TempDir {
 public:
  // Creates a fresh directory under $TMPDIR (or /tmp). A failure is reported
  // as a test failure and leaves path() empty.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // path() / rel, without touching the file system.
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

  // Writes `content` to path()/rel, creating missing parent directories, and
  // gives it exactly `mode` (the umask does not apply). Returns the full path;
  // a failure is reported as a test failure.
  std::filesystem::path write_file(const std::filesystem::path& rel, std::string_view content,
                                   mode_t mode = 0644) const;
  // Reads path()/rel (or an absolute path) whole; a failure is reported as a
  // test failure and gives an empty text.
  [[nodiscard]] std::string read_file(const std::filesystem::path& rel) const;

 private:
  void remove();
  std::filesystem::path path_;
};

// Writes `content` to `path` with exactly `mode`, creating parent directories.
// Returns false (and reports a test failure) when that fails.
bool write_file_at(const std::filesystem::path& path, std::string_view content, mode_t mode);
// Reads the file at `path` whole; reports a test failure when it cannot.
std::string read_file_at(const std::filesystem::path& path);

}  // namespace vl::testing
