#pragma once
// The settings file on disk: reading it whole with a size limit, and
// replacing it atomically; and the errors of operations on the files the
// user names, in the form the operating system gives them.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

inline constexpr std::size_t kMaxConfigFileBytes = std::size_t{1} << 20;

// The content of the file at `path`. Errors are the system's:
// "open <path>: no such file or directory", "read <path>: is a directory";
// a file above the limit gives "read <path>: file too large (limit N bytes)".
Result<std::string> read_config_file(const std::string& path);

// Replacing a file atomically: the new content goes to a temporary file in
// the same directory, is flushed to disk and renamed over the target, so a
// crash or a concurrent run never leaves half a file.

// The permissions of a replaced file. Kept: as the file had them.
// OwnerOnly: the content is a secret, so group and others lose theirs.
enum class FileAccess { Kept, OwnerOnly };

// Writes `content` to `path`. A new file is created owner-only (0600: it may
// hold an API key); an existing file keeps its mode (and, where permitted,
// its owner), less the permissions of group and others with OwnerOnly. A symbolic link is followed, so the file it
// names is replaced. A missing directory is not created. Errors:
//  - the target cannot be opened for writing (missing directory, no
//    permission, a directory): "open <path>: <reason>", as the system says;
//  - writing, flushing or renaming fails: "While marshaling config: <op> <path>: <reason>".
Status write_file_atomically(const std::string& path, std::string_view content, FileAccess access = FileAccess::Kept);

// Errors of operations on the files the user names (configuration files,
// input files), in the form users of the program know from the operating
// system: "<op> <path>: <reason>", e.g.
// "open /home/u/x.yml: no such file or directory".

// os_error with the reason in lower case and the path escaped: it is typed
// or configured by the user.
inline Error file_error(std::string_view op, std::string_view path, int err) {
  return os_error(op, text::printable_text(path), err, OsReason::LowerCase);
}

}  // namespace vl::settings
