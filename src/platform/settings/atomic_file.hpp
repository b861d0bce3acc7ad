#pragma once
// Replacing a file atomically: the new content goes to a temporary file in
// the same directory, is flushed to disk and renamed over the target, so a
// crash or a concurrent run never leaves half a file.

#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::settings {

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

}  // namespace vl::settings
