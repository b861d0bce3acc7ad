// The GraphQL HTTP client. A large answer is read on a thread of its own
// while it arrives, so that reading and printing overlap receiving, which
// is what keeps a large answer within 1.05 times curl: `event all` (one
// answer of 50,000 events, 38 MB) takes about 0.17 s to read and print once
// it has all come (0.19 s against curl's 0.02 s on loopback), where 1.05
// times curl at 50 ms and 100 Mbit/s leaves 0.15 s. Read after its last
// byte it took 3.24 s against curl's 3.10 s (1.045 times, on a 15-core
// machine; more on a two-core one), read while it arrives 3.12 s against
// 3.11 s (Release build, bench/serve_events.py --delay-ms 50 --rate-mbit 100,
// 2027-01-05).

#include "gqlapi/client.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "platform/base/job_thread.hpp"
#include "platform/json/writer.hpp"
#include "platform/logging/logger.hpp"
#include "platform/net/http_client.hpp"
#include "platform/text/fold.hpp"

namespace vl::gqlapi {
namespace {

constexpr const char* kJSONContentType = "application/json; charset=utf-8";
constexpr const char* kMask = "********";

std::string headers_text(const std::vector<net::HttpHeader>& headers) {
  std::string text = "map[";
  for (size_t i = 0; i < headers.size(); ++i) {
    const auto& [name, value] = headers[i];

    if (i > 0) text += ' ';
    bool secret = text::equal_fold_ascii(name, "x-api-key") || text::equal_fold_ascii(name, "Authorization");
    text += name + ":[" + (secret ? kMask : value) + "]";
  }
  return text + "]";
}

// Answers shorter than this are read once whole: a thread of their own
// would cost more than the overlap gains.
constexpr size_t kOverlapBytes = 256 * 1024;

// A reading thread that has caught up with the bytes is woken once this
// many more have come, or the last of the answer: over TLS the transport
// hands an answer on a record of 16 KB at a time, and waking the thread for
// each record cost more than reading it.
constexpr size_t kWakeBytes = 128 * 1024;

// Milliseconds with three decimals, as a JSON number.
json::Value milliseconds_value(std::chrono::microseconds t) {
  return json::Value::number(fmt::format("{:.3f}", static_cast<double>(t.count()) / 1000.0));
}

// One debug entry per answered request: where it went (never a user-info
// part), what came back and when, so a slow service can be told from a slow
// client.
void log_exchange(const std::string& url, const net::HttpResponse& response) {
  if (!logging::Default().enabled(logging::Level::Debug)) return;
  logging::debug("GraphQL request answered",
                 {{"endpoint", json::Value::string(net::without_user_info(url))},
                  {"status", json::Value::integer(response.status)},
                  {"bytes", json::Value::integer(static_cast<int64_t>(response.body.size()))},
                  {"first_byte_ms", milliseconds_value(response.first_byte)},
                  {"last_byte_ms", milliseconds_value(response.last_byte)}});
}

}  // namespace

// An answer read on the client's reading thread while it arrives (see the
// figure at the top of this file). The transport says when the body can be
// read so (its length announced, status 200); any other answer is read
// once it is whole.
class ArrivingAnswer final : public net::BodyProgress, public json::Arrival {
 public:
  ArrivingAnswer(const DataReader& data, JobThread& thread) : data_(data), thread_(thread) {}
  ~ArrivingAnswer() override { ended(); }
  ArrivingAnswer(const ArrivingAnswer&) = delete;
  ArrivingAnswer& operator=(const ArrivingAnswer&) = delete;

  void begin(int status, const char* body, size_t length) override {
    if (status != 200 || length < kOverlapBytes) return;
    body_ = body;
    end_ = body;
    length_ = length;
    // Without a thread the answer is read once it is whole.
    reading_ = thread_.start(
        [this, status, length] { outcome_ = read_answer(status, std::string_view(body_, length), data_, this); });
  }
  void received(size_t size) override {
    if (!reading_) return;
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      end_ = body_ + size;
      wake = awaited_ != nullptr && end_ >= awaited_;
    }
    if (wake) arrived_.notify_one();
  }
  void ended() override {
    if (!reading_) return;
    {
      const std::lock_guard lock(mutex_);
      whole_ = true;
    }
    arrived_.notify_one();
    thread_.wait();
    reading_ = false;
  }
  const char* more(const char* end) override {
    std::unique_lock lock(mutex_);
    const auto seen = static_cast<size_t>(end - body_);
    awaited_ = body_ + std::min(seen + kWakeBytes, length_);
    arrived_.wait(lock, [&] { return end_ >= awaited_ || whole_; });
    awaited_ = nullptr;
    return end_;
  }

  // How reading the answer went, when it was read while it arrived; valid
  // once `ended` returned.
  [[nodiscard]] const std::optional<vl::Status>& outcome() const { return outcome_; }

 private:
  const DataReader& data_;
  JobThread& thread_;
  bool reading_ = false;
  const char* body_ = nullptr;
  std::mutex mutex_;
  std::condition_variable arrived_;
  const char* end_ = nullptr;      // of the bytes received
  size_t length_ = 0;              // announced
  const char* awaited_ = nullptr;  // the end the waiting reader is woken at
  bool whole_ = false;
  std::optional<vl::Status> outcome_;
};

void Request::Var(const std::string& name, json::Value value) {
  if (!vars_) vars_.emplace();
  vars_->insert_or_assign(name, std::move(value));
}

std::string canonical_header_key(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return out;
}

std::string encode_body(const Request& request) {
  std::string body;
  json::Writer w(body);
  w.begin_object();
  w.key("query");
  w.string(request.Query());
  w.key("variables");
  if (request.Vars()) {
    w.value(json::Value::make_object(*request.Vars()));
  } else {
    w.null();
  }
  w.end_object();
  body += '\n';
  return body;
}

Client::Client(std::string endpoint, net::ClientOptions options)
    : endpoint_(std::move(endpoint)),
      options_(options),
      response_(std::make_unique<net::HttpResponse>()),
      reading_thread_(std::make_unique<JobThread>()) {}

Client::~Client() = default;

void Client::logf(const std::string& line) const {
  if (log_enabled()) Log(line);
}

vl::Status Client::ensure_transport() {
  if (http_) return {};
  auto client = net::new_http_client(options_);
  if (!client) return fail(client.error());
  http_ = std::move(*client);
  return {};
}

vl::Status Client::Run(const Request& request, const DataReader& data) {
  net::HttpRequest http;
  http.method = "POST";
  http.url = endpoint_;
  http.body = encode_body(request);
  if (log_enabled()) {
    Log(">> variables: " + (request.Vars() ? json::encode(json::Value::make_object(*request.Vars())) : "null"));
    Log(">> query: " + request.Query());
  }
  http.headers.push_back({"Content-Type", kJSONContentType});
  http.headers.push_back({"Accept", kJSONContentType});
  for (const auto& [name, values] : request.Header) {
    for (const auto& value : values) http.headers.push_back({canonical_header_key(name), value});
  }
  if (log_enabled()) Log(">> headers: " + headers_text(http.headers));
  VL_TRY(ensure_transport());
  ArrivingAnswer arriving(data, *reading_thread_);
  http.progress = &arriving;
  const vl::Status sent = http_->send(http, *response_);
  arriving.ended();
  VL_TRY(sent);
  log_exchange(http.url, *response_);
  if (log_enabled()) Log("<< " + response_->body);
  if (arriving.outcome()) return *arriving.outcome();
  return read_answer(response_->status, response_->body, data);
}

}  // namespace vl::gqlapi
