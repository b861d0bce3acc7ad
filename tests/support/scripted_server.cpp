/*
 * Every request takes one path: the library calls handle() on a worker thread, which records the
 * request, checks it against the scripted method and path, takes the oldest reply and passes it to
 * answer(). The test's thread and the workers share script_, requests_ and stopping_, all guarded
 * by mutex_. The one condition variable changed_ serves both the test waiting for requests and the
 * replies being held back. start() must run before requests can arrive, and stop() releases held
 * replies before it joins the thread.
 */
#include "support/scripted_server.hpp"

#include <httplib.h>
#include <strings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <thread>

#include "support/server_connections.hpp"

namespace vl::testing {
namespace {

// Worker threads per server: enough for several requests held open at once.
constexpr size_t kServerThreads = 16;
constexpr auto kStartTimeout = std::chrono::seconds(10);

// Pseudo headers that the HTTP library adds to each request it reads; the
// client never sent them.
bool added_by_library(const std::string& name) {
  static const std::array<std::string_view, 4> kAdded{"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};
  return std::find(kAdded.begin(), kAdded.end(), name) != kAdded.end();
}

// The library compresses answers that the client accepts compressed, with
// brotli at its slowest setting: seconds per megabyte, more than the runs
// under test take. Small answers keep exercising the client's decoding;
// large ones go out as they are, which a parameter on the media type
// (which the client ignores) brings about.
constexpr size_t kCompressedUpTo = 64 * 1024;

// The size limit is inclusive: a JSON body of 65536 bytes keeps "application/json", one of 65537
// bytes gets "application/json; charset=utf-8". A type that already has a parameter is left alone,
// so it never ends up with two.
std::string media_type(const Reply& reply) {
  if (reply.body.size() <= kCompressedUpTo || reply.content_type.find(';') != std::string::npos) {
    return reply.content_type;
  }
  return reply.content_type + "; charset=utf-8";
}

}  // namespace

Reply Reply::json(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::text(int status, std::string body, std::string content_type) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

Reply Reply::close_connection() {
  Reply r;
  r.kind = ReplyKind::CloseConnection;
  return r;
}

Reply Reply::never_answer() {
  Reply r;
  r.kind = ReplyKind::NeverAnswer;
  return r;
}

Reply Reply::after(std::chrono::milliseconds d) const {
  Reply r = *this;
  r.delay = d;
  return r;
}

// A `size` of 0 means no splitting, because answer() tests `piece` against 0 and then sends the
// body whole.
Reply Reply::in_pieces(size_t size, std::chrono::milliseconds pause) const {
  Reply r = *this;
  r.piece = size;
  r.piece_pause = pause;
  return r;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be. "Content-Type" and "content-type" are neither less than the other,
// so the multimap treats them as one name.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

std::string RecordedRequest::header(std::string_view name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
  std::vector<std::string> values;
  auto [first, last] = headers.equal_range(name);
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

std::string RecordedRequest::param(std::string_view name) const {
  // Unlike the headers, `params` has the default ordering: names match with case, and the lookup
  // needs a real std::string.
  auto it = params.find(std::string(name));
  return it == params.end() ? std::string() : it->second;
}

// Ignoring the signal applies to the whole process and stays in force after the server is gone.
ScriptedServer::ScriptedServer() {
  // A peer that goes away while we write must not kill the test process.
  std::signal(SIGPIPE, SIG_IGN);
}

// The background thread and the handlers use this object, so they must have ended before its
// members are destroyed. Destroying a std::thread that is still joinable would also terminate the
// process.
ScriptedServer::~ScriptedServer() { stop(); }

void ScriptedServer::start(std::unique_ptr<httplib::Server> server, std::string method, std::string path) {
  server_ = std::move(server);
  // Both filters are set before the thread starts and not changed afterwards, which is why
  // handle() reads them without the lock.
  scripted_method_ = std::move(method);
  scripted_path_ = std::move(path);
  if (!server_->is_valid()) {
    ADD_FAILURE() << "fake server: the HTTP library refused its set-up (certificate or key?)";
    return;
  }
  // A delayed or unanswered reply blocks its worker inside handle(), so the pool size limits how
  // many can be held at once. The library takes ownership of the pool.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  // The pattern matches any path, so that handle() does the filtering and requests outside the
  // script are recorded too.
  const std::string any = ".*";
  server_->Get(any, handler);
  server_->Post(any, handler);
  server_->Put(any, handler);
  server_->Patch(any, handler);
  server_->Delete(any, handler);
  server_->Options(any, handler);
  // Binding on the caller's thread means port_ is known when start() returns. A failure leaves it
  // negative with no thread running, and stop() then has nothing to join.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ < 0) {
    ADD_FAILURE() << "fake server: cannot bind 127.0.0.1";
    return;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so wait for it.
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!server_->is_running()) ADD_FAILURE() << "fake server: did not start listening";
}

void ScriptedServer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    // Set under the mutex, so a waiter cannot test the flag, miss the notification and then sleep
    // on.
    stopping_ = true;
  }
  changed_.notify_all();
  if (!thread_.joinable()) return;
  // The accept loop is ended before the sweep below, which reaches only connections that exist
  // while it runs.
  server_->stop();
  // Idle keep-alive connections would hold a worker for seconds.
  close_server_connections(port_);
  thread_.join();
}

void ScriptedServer::push(Reply reply) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(reply));
}

void ScriptedServer::push(std::vector<Reply> replies) {
  // One lock covers the batch, so replies pushed from another thread cannot land in the middle of
  // it.
  std::lock_guard lock(mutex_);
  for (auto& r : replies) script_.push_back(std::move(r));
}

size_t ScriptedServer::pending_replies() const {
  std::lock_guard lock(mutex_);
  return script_.size();
}

std::vector<RecordedRequest> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t ScriptedServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

RecordedRequest ScriptedServer::request(size_t i) const {
  std::lock_guard lock(mutex_);
  if (i < requests_.size()) return requests_[i];
  ADD_FAILURE() << "fake server: no request #" << i << ", only " << requests_.size() << " received";
  return {};
}

bool ScriptedServer::wait_for_requests(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // `n` counts from the start of the server, not from this call, so the wait returns at once when
  // enough requests are already there. The mutex is released while waiting, which lets record()
  // append.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void ScriptedServer::record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  r.target = req.target;
  for (const auto& [name, value] : req.headers) {
    if (!added_by_library(name)) r.headers.emplace(name, value);
  }
  r.params.insert(req.params.begin(), req.params.end());
  r.body = req.body;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
  }
  // Delayed and unanswered replies wait on the same condition variable, so waking just one waiter
  // could miss the test that waits for this request.
  changed_.notify_all();
}

bool ScriptedServer::take_reply(Reply& reply) {
  // Testing for emptiness and popping under one lock keeps two workers from taking the same reply.
  std::lock_guard lock(mutex_);
  if (script_.empty()) return false;
  reply = std::move(script_.front());
  script_.pop_front();
  return true;
}

bool ScriptedServer::pause(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  // wait_for() returns the value of stopping_, hence the negation. A wake-up from record() only
  // resumes the wait: a 200 ms pause lasts its full time unless stop() comes, say after 50 ms, and
  // then gives false.
  return !changed_.wait_for(lock, d, [&] { return stopping_; });
}

void ScriptedServer::wait_for_stop() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_; });
}

void ScriptedServer::handle(const httplib::Request& req, httplib::Response& res) {
  // Recording comes before any delay, so wait_for_requests() can see a request whose reply is
  // still held back.
  record(req);
  // A request outside the script gets its 404 without using up a reply.
  bool scripted = (scripted_method_.empty() || req.method == scripted_method_) &&
                  (scripted_path_.empty() || req.path == scripted_path_);
  if (!scripted) {
    res.status = 404;
    res.set_content("fake server: nothing here; only " + scripted_method_ + " " + scripted_path_ + " is served",
                    "text/plain; charset=utf-8");
    return;
  }
  Reply reply;
  if (!take_reply(reply)) {
    res.status = 500;
    res.set_content("fake server: no scripted reply left for " + req.method + " " + req.target,
                    "text/plain; charset=utf-8");
    return;
  }
  // The reply has already left the script here; if stop() interrupts its delay, the client sees a
  // closed connection instead of the answer.
  if (reply.delay.count() > 0 && !pause(reply.delay)) reply = Reply::close_connection();
  answer(req, res, reply);
}

void ScriptedServer::answer(const httplib::Request& req, httplib::Response& res, const Reply& reply) {
  switch (reply.kind) {
    case ReplyKind::NeverAnswer:
      wait_for_stop();
      [[fallthrough]];
    case ReplyKind::CloseConnection:
      // Whatever the library writes after this is lost.
      res.status = 500;
      close_server_connection(req.local_port, req.remote_port);
      return;
    case ReplyKind::Answer:
      res.status = reply.status;
      for (const auto& [name, value] : reply.headers) res.set_header(name, value);
      if (reply.piece == 0) {
        res.set_content(reply.body, media_type(reply));
        return;
      }
      // The library calls this provider after the handler has returned, when handle()'s local
      // reply is gone, so the body is captured by copy.
      res.set_content_provider(reply.body.size(), media_type(reply),
                               [body = reply.body, piece = reply.piece, pause = reply.piece_pause](
                                   size_t offset, size_t length, httplib::DataSink& sink) {
                                 // `length` is what remains of the body. With 10 bytes and a piece
                                 // of 4, the calls come at offsets 0, 4 and 8 and write 4, 4 and 2
                                 // bytes.
                                 const size_t n = std::min(piece, length);
                                 sink.write(body.data() + offset, n);
                                 std::this_thread::sleep_for(pause);
                                 return true;
                               });
      return;
  }
}

}  // namespace vl::testing
