#include "platform/net/random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace vl::net {

vl::Result<std::string> random_bytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // Large requests may be answered in parts, and a signal may interrupt.
    ssize_t n = ::getrandom(out.data() + filled, count - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return vl::fail(vl::os_error("reading random bytes", errno));
    filled += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace vl::net
