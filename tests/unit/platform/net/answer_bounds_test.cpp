// Answers that grow without end: compressed bodies that inflate past the
// limit and header sections that never finish. What is kept stays bounded
// and the failure names what happened.

#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fake_http_server.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/impl/curl_client.hpp"
#include "platform/net/impl/response_sink.hpp"

namespace vl::net {
namespace {

// What the process may grow by beyond the kept body: the decoders' own
// buffers, and under AddressSanitizer its redzones and quarantine as well.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kPeakSlack = std::size_t{24} << 20;
#else
constexpr std::size_t kPeakSlack = std::size_t{8} << 20;
#endif

using testing::FakeHttpServer;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// `bytes` zero bytes compressed by zlib: `window_bits` 31 gives gzip, 15 the
// zlib form that HTTP calls deflate.
std::string zlib_zeros(std::size_t bytes, int window_bits) {
  // Zeroed allocator pointers make zlib use its own default allocation functions.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // One block of 1 MiB is fed in again and again, so the full input never has to sit in memory.
  const std::string zeros(kMiB, '\0');
  std::string out;
  char buf[65536];
  // With `bytes` at 0 the loop is never entered and the result is an empty string, not a valid
  // empty stream.
  for (std::size_t left = bytes; left > 0 || z.avail_in > 0;) {
    if (z.avail_in == 0) {
      const std::size_t n = std::min(left, zeros.size());
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = static_cast<uInt>(n);
      left -= n;
    }
    // Z_FINISH goes with the last block only: for 64 MiB, 63 passes use Z_NO_FLUSH and the 64th,
    // which brings `left` to 0, ends the stream.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled buffer may mean that more output is waiting, so deflate is called again.
    // Space left over means that it has taken all the input and, when finishing, has written the
    // trailer.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

std::string brotli_zeros(std::size_t bytes) {
  const std::string zeros(bytes, '\0');
  // `size` goes in as the room available and comes back as the number of bytes written, which is
  // why the string is cut to it afterwards.
  std::size_t size = BrotliEncoderMaxCompressedSize(zeros.size());
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, zeros.size(),
                                    reinterpret_cast<const uint8_t*>(zeros.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // The colon keeps a key from matching a longer name that starts the same way. stol skips the
    // padding before the number and stops at the unit after it.
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  ADD_FAILURE() << "no " << key << " in /proc/self/status";
  return 0;
}

// Starts a new peak of resident memory from the present figure.
void reset_peak_rss() {
  // On Linux, writing 5 to this file sets VmHWM back to the current resident size.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // Without the flush a refused write would show only when the stream closes, after the check
  // below.
  clear.flush();
  // A failed ASSERT returns from this helper only; the calling test is marked as failed but
  // carries on.
  ASSERT_TRUE(clear.good()) << "cannot reset the peak resident size";
}

TEST(AnswerBounds, CompressedAnswerInflatingPastTheLimitIsRefusedWithinIt) {
  // The limit is not a power of two: a buffer that doubles reaches 64 MiB
  // while copying 32 MiB, well past the limit.
  constexpr std::size_t kLimit = 40 * kMiB;
  // Decoding everything would need 24 MiB more than the limit, well beyond the 8 MiB of slack used
  // without AddressSanitizer.
  constexpr std::size_t kInflated = 64 * kMiB;
  struct Case {
    std::string encoding;
    std::string body;
    bool chunked;
  };
  const std::string gzip = zlib_zeros(kInflated, 31);
  const Case cases[] = {
      {"gzip", gzip, true},
      {"gzip", gzip, false},
      {"deflate", zlib_zeros(kInflated, 15), true},
      {"br", brotli_zeros(kInflated), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding + (c.chunked ? " chunked" : " with its length"));
    FakeHttpServer server([&](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", c.encoding);
      // The length announced here is that of the compressed bytes, far below the limit, so only
      // counting the decoded bytes can catch the excess.
      if (!c.chunked) {
        res.set_content(c.body, "application/octet-stream");
        return;
      }
      res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
        sink.write(c.body.data(), c.body.size());
        sink.done();
        return true;
      });
    });
    ClientOptions options;
    options.max_body_bytes = kLimit;
    auto client = impl::CurlHttpClient::create(options);
    ASSERT_TRUE(client.has_value());
    HttpResponse response;

    // Building the compressed bodies and running earlier cases raised the peak already, so it has
    // to restart here for each case. Server and client exist by now and count towards the
    // baseline.
    reset_peak_rss();
    const long before_kib = status_kib("VmRSS");
    auto status = (*client)->send({.method = "GET", .url = server.url()}, response);
    const long grown_kib = status_kib("VmHWM") - before_kib;

    ASSERT_FALSE(status);
    ASSERT_NE(status.error().find<TransportError>(), nullptr);
    EXPECT_EQ(status.error().message(),
              "Get \"" + server.url() + "\": response body exceeds the limit of " + std::to_string(kLimit) + " bytes");
    // Capacity is checked, not size, because it shows what the buffer really holds on to.
    EXPECT_LE(response.body.capacity(), kLimit + impl::kTrailingRoom);
    // Without the sanitizer the bound is (40 + 8) * 1024 = 49152 KiB. The server runs in this same
    // process, so its memory use during the transfer counts too.
    EXPECT_LT(grown_kib, static_cast<long>((kLimit + kPeakSlack) / 1024)) << "peak grew by " << grown_kib << " KiB";
  }
}

// Steps of 300 do not divide 10000: 33 of them are accepted, 9900 bytes in all, and the next would
// make 10200. The last 100 bytes still fit exactly, and 101 are refused.
TEST(AnswerBounds, BodyBufferGrowsUpToTheLimitAndNoFurther) {
  constexpr std::size_t kLimit = 10000;
  std::string body;
  std::size_t accepted = 0;
  while (impl::make_body_room(body, 300, kLimit)) {
    body.append(300, 'x');
    accepted += 300;
    ASSERT_LE(body.capacity(), kLimit + impl::kTrailingRoom);
    // The trailing room must still be there after the append, so make_body_room has to reserve it
    // on top of the bytes asked for.
    ASSERT_GE(body.capacity(), body.size() + impl::kTrailingRoom);
  }
  EXPECT_EQ(accepted, kLimit / 300 * 300);
  EXPECT_TRUE(impl::make_body_room(body, kLimit - body.size(), kLimit));
  EXPECT_FALSE(impl::make_body_room(body, kLimit - body.size() + 1, kLimit));
}

// A single header of 200 KiB and 64 headers of 8 KiB, 512 KiB together, must end in the same
// message, whether one line or the sum is too long.
TEST(AnswerBounds, EndlessHeadersAreNamedAsSuch) {
  struct Case {
    std::string what;
    int lines;
    std::size_t line_bytes;
  };
  const Case cases[] = {
      {"one endless line", 1, 200 * 1024},
      {"lines without end", 64, 8 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHttpServer server([&](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < c.lines; ++i) res.set_header("X-Filler-" + std::to_string(i), std::string(c.line_bytes, 'h'));
      res.set_content("{}", "application/json");
    });
    auto client = impl::CurlHttpClient::create({});
    ASSERT_TRUE(client.has_value());
    HttpResponse response;
    auto status = (*client)->send({.method = "POST", .url = server.url(), .body = "{}"}, response);
    ASSERT_FALSE(status);
    ASSERT_NE(status.error().find<TransportError>(), nullptr);
    EXPECT_EQ(status.error().message(), "Post \"" + server.url() + "\": response header too long");
    // Headers received before the failure must not be left in the response.
    EXPECT_TRUE(response.headers.empty());
  }
}

}  // namespace
}  // namespace vl::net
