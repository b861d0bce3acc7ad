#pragma once
// An httplib::Stream over one accepted connection, with a small read buffer
// (httplib reads request lines a byte at a time), a time limit on every
// wait for the peer and, while a request is read, a deadline and a cap on
// its bytes, so a slow or endless request cannot hold a thread or memory.

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace vl::net::impl {

class SocketStream final : public httplib::Stream {
 public:
  SocketStream(int sock, std::chrono::milliseconds timeout) : sock_(sock), timeout_(timeout) {}

  // From now on, reads give at most `max_bytes` more bytes and fail once
  // `deadline` has passed, until end_request().
  void begin_request(std::chrono::steady_clock::time_point deadline, std::size_t max_bytes);
  void end_request() { limited_ = false; }
  // Whether a read of the current request hit its deadline or byte cap.
  [[nodiscard]] bool cut_short() const { return cut_short_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  // The time a wait for the peer may take now; zero once the deadline passed.
  [[nodiscard]] std::chrono::milliseconds read_wait() const;
  // Reads what the peer sent into the buffer: recv's result, or -1.
  ssize_t fill_buffer();

  int sock_;
  std::chrono::milliseconds timeout_;
  bool limited_ = false;
  bool cut_short_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  std::size_t bytes_left_ = 0;
  std::array<char, 4096> buffer_{};
  std::size_t buffer_begin_ = 0;
  std::size_t buffer_end_ = 0;
};

}  // namespace vl::net::impl
