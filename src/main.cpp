#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cmd/root/root.hpp"

namespace {

// A standard stream that the caller left closed is opened on the null device
// before anything else opens a file: the number would otherwise go to the
// first file or socket the run opens, and what is meant for that stream
// (results, log entries) would be written into it. Each open takes the
// lowest free number, so going up from 0 gives each stream its own, kept
// open for the whole run. Without a null device the run goes on as started.
void open_closed_standard_streams() {
  constexpr int kModes[] = {O_RDONLY, O_WRONLY, O_WRONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", kModes[fd]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_streams();
  return vl::cmd::root::Execute(argc, argv);
}
