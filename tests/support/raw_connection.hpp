#pragma once
// A plain TCP connection to a local port, for talking raw HTTP to a server:
// half-sent requests, bodies that never end, bytes that trickle in.

#include <string>

namespace vl::testing {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port.
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  [[nodiscard]] bool connected() const { return connected_; }
  // Sends all of `text`; false when the peer stopped taking it.
  bool send_text(const std::string& text);
  // Reads until `marker` arrived or the peer closed; a generous guard
  // (30 s without a byte) keeps a server that never answers from hanging
  // the test run.
  std::string read_until(const std::string& marker);

 private:
  int fd_;
  bool connected_ = false;
};

// The status code of an HTTP answer's first line, or 0.
int http_status(const std::string& answer);

// A port on 127.0.0.1 that nothing listens on (bound once, then released),
// so a connection to it is refused at once.
int unused_local_port();

}  // namespace vl::testing
