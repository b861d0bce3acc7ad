/*
 * Finds connections by walking this process's descriptors in /proc/self/fd and comparing the port
 * numbers of each connected socket. Matches are shut down but not closed: the descriptors belong
 * to the HTTP library, which closes them itself.
 */
#include "support/server_connections.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace vl::testing {
namespace {

std::optional<int> port_of(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  }
  return std::nullopt;
}

// Ports in host byte order, as seen from the descriptor. If the client lives in this process too,
// its socket has the pair reversed: 8080/50000 on the server side is 50000/8080 on the client's,
// so matching on the local port picks the server's end.
struct Ends {
  int local_port;
  int remote_port;
};

// Local and remote port of a connected TCP socket.
std::optional<Ends> connection_ends(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
  sockaddr_storage local{}, remote{};
  socklen_t local_len = sizeof local, remote_len = sizeof remote;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) return std::nullopt;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remote_len) != 0) {
    return std::nullopt;  // listening or unconnected
  }
  auto lp = port_of(local);
  auto rp = port_of(remote);
  if (!lp || !rp) return std::nullopt;
  return Ends{*lp, *rp};
}

// Calls `visit` for each connected socket of this process; stops when it
// returns true.
void for_each_connection(const std::function<bool(int, const Ends&)>& visit) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, and the descriptor that this listing itself uses.
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
    auto ends = connection_ends(static_cast<int>(fd));
    if (ends && visit(static_cast<int>(fd), *ends)) break;
  }
  ::closedir(dir);
}

}  // namespace

bool close_server_connection(int local_port, int remote_port) {
  bool found = false;
  for_each_connection([&](int fd, const Ends& ends) {
    if (ends.local_port != local_port || ends.remote_port != remote_port) return false;
    ::shutdown(fd, SHUT_RDWR);
    found = true;
    return true;
  });
  return found;
}

void close_server_connections(int local_port) {
  for_each_connection([&](int fd, const Ends& ends) {
    if (ends.local_port == local_port) ::shutdown(fd, SHUT_RDWR);
    // Returning false keeps the walk going, so one call reaches every matching connection.
    return false;
  });
}

}  // namespace vl::testing
