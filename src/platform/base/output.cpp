/*
 * Calls write(2) on whatever remains until the view is empty; an interrupted call is repeated, any
 * other error ends it.
 */
#include "platform/base/output.hpp"

#include <unistd.h>
#include <cerrno>

namespace vl {

Status FdOutput::write(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error("write", errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace vl
