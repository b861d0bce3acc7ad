#pragma once
// An httplib::Stream over one accepted connection, with a small read buffer
// (httplib reads request lines a byte at a time) and a time limit on every
// wait for the peer.

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace vl::net::impl {

class SocketStream final : public httplib::Stream {
 public:
  SocketStream(int sock, std::chrono::milliseconds timeout) : sock_(sock), timeout_(timeout) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  std::chrono::milliseconds timeout_;
  std::array<char, 4096> buffer_{};
  std::size_t buffer_begin_ = 0;
  std::size_t buffer_end_ = 0;
};

}  // namespace vl::net::impl
