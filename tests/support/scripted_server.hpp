#pragma once
// The engine of the fake servers: an in-process cpp-httplib server on
// 127.0.0.1 (any free port) that records every request and answers from a
// queue of scripted replies, on its own threads.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vl::testing {

// How a scripted reply ends the exchange.
enum class ReplyKind {
  Answer,           // status, headers and body
  CloseConnection,  // read the request, then close the connection with no answer
  NeverAnswer,      // read the request and keep the connection silent until the server stops
};

struct Reply {
  ReplyKind kind = ReplyKind::Answer;
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
  // Waited before answering (cut short when the server stops).
  std::chrono::milliseconds delay{0};
  // When set, the body is sent this many bytes at a time, with
  // `piece_pause` after each, as a slow network hands it on.
  size_t piece = 0;
  std::chrono::milliseconds piece_pause{0};

  static Reply json(std::string body, int status = 200);
  static Reply text(int status, std::string body, std::string content_type = "text/plain; charset=utf-8");
  static Reply close_connection();
  static Reply never_answer();
  // A copy of this reply that is sent after `d`.
  [[nodiscard]] Reply after(std::chrono::milliseconds d) const;
  // A copy of this reply whose body is sent `size` bytes at a time, with a
  // pause of `pause` after each.
  [[nodiscard]] Reply in_pieces(size_t size, std::chrono::milliseconds pause) const;
};

// Orders header names without regard to letter case, as HTTP compares them.
struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

using HeaderMap = std::multimap<std::string, std::string, CaseInsensitiveLess>;

struct RecordedRequest {
  std::string method;
  std::string path;                                // decoded path, without the query
  std::string target;                              // the request target as sent (path and query)
  HeaderMap headers;                               // as sent by the client, every value of every name
  std::multimap<std::string, std::string> params;  // decoded query parameters
  std::string body;

  // First value of header `name`, or "" when absent.
  [[nodiscard]] std::string header(std::string_view name) const;
  // Every value of header `name`, in the order received.
  [[nodiscard]] std::vector<std::string> header_values(std::string_view name) const;
  // First value of query parameter `name`, or "" when absent.
  [[nodiscard]] std::string param(std::string_view name) const;
};

class ScriptedServer {
 public:
  virtual ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Appends replies to the script; each scripted request takes the oldest.
  // With the script empty, a request is answered 500 with a body that says so.
  void push(Reply reply);
  void push(std::vector<Reply> replies);
  // Replies not yet taken.
  [[nodiscard]] size_t pending_replies() const;

  // Copies of the requests received so far, in arrival order. A request is
  // recorded when it has been read, before it is answered.
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  [[nodiscard]] size_t request_count() const;
  // Copy of request `i`; reports a test failure (and gives an empty record)
  // when there is none.
  [[nodiscard]] RecordedRequest request(size_t i) const;
  // Waits until at least `n` requests were recorded; false on timeout.
  bool wait_for_requests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  [[nodiscard]] int port() const { return port_; }
  // Stops serving: waiting replies end at once, open connections are closed,
  // the server threads are joined. Called by the destructor; idempotent.
  void stop();

 protected:
  ScriptedServer();
  // Binds `server` to 127.0.0.1 on a free port and serves on a background
  // thread. Only requests with `method` and `path` use the script (empty:
  // every request); others are recorded and answered 404.
  void start(std::unique_ptr<httplib::Server> server, std::string method = {}, std::string path = {});

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  void record(const httplib::Request& req);
  bool take_reply(Reply& reply);
  // Waits `d` or until stop(); returns false when stopped.
  bool pause(std::chrono::milliseconds d);
  void wait_for_stop();
  void answer(const httplib::Request& req, httplib::Response& res, const Reply& reply);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  std::string scripted_method_;
  std::string scripted_path_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Reply> script_;
  std::vector<RecordedRequest> requests_;
  bool stopping_ = false;
};

}  // namespace vl::testing
