#pragma once
// Writing files that hold secrets: owner-only, replaced atomically.

#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::auth {

// Which step of writing a secret file failed; the token file names each
// step in its own error text.
enum class WriteStep { Open, Write, Replace };

// The failure of one step, with the system's description of the cause.
struct WriteFailure {
  WriteStep step;
  Error cause;
};

// Creates the missing directories of `path` owner-only (0700); existing
// directories keep their modes. Failures are left to the following open.
void make_private_dirs(const std::string& path);

// Replaces the file at `path` with `content`: the bytes go to a fresh
// owner-only (0600) temporary file beside it, are flushed to disk and the
// temporary file is renamed over `path`, so a crash or a concurrent writer
// never leaves half a file.
std::expected<void, WriteFailure> replace_file_atomically(const std::string& path, std::string_view content);

// Removes the file at `path`; a failure is ignored.
void remove_file_quietly(const std::string& path);

// Removes the file at `path` only while it is still the file open as `fd`,
// so that a file put in its place since it was read survives; best effort.
void remove_file_read(const std::string& path, int fd);

// Whether the folder holding `path` (wherever a symbolic link leads) may
// hold secrets: a folder owned by the user (or root) that neither group nor
// others can write, as ssh asks of the folders of its keys. Otherwise an
// error naming the folder and why.
Status check_private_folder(const std::string& path);

}  // namespace vl::auth
