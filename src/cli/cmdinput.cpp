/*
 * Loads input files named on the command line and parses them as JSON. read_whole_file reads the
 * bytes under a size limit and closes the descriptor on every path; ReadJSON parses them, adds the
 * configured customer id when asked to, and wraps failures with the file name or the content.
 */
#include "cli/cmdinput.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include "cli/service.hpp"
#include "errors/error.hpp"
#include "platform/json/reader.hpp"
#include "platform/settings/config_file.hpp"
#include "platform/text/utf8.hpp"

namespace vl::cli {
namespace {

// The path is shown escaped, as settings::file_error shows it.
Error too_large(const std::string& path) {
  // The shift turns bytes into MiB: 67,108,864 is shown as 64.
  return make_error(fmt::format("read {}: file is larger than the limit of {} MiB", text::printable_text(path),
                                kMaxInputFileBytes >> 20));
}

}  // namespace

vl::Result<std::string> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(settings::file_error("open", path, errno));
  struct stat st {};
  // A regular file states its size; a device or pipe is cut off while read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxInputFileBytes) {
    ::close(fd);
    return fail(too_large(path));
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal that interrupts the read is no failure, and nothing was consumed, so the read is
      // simply repeated.
      if (errno == EINTR) continue;
      // Saved before close, which may overwrite errno.
      int err = errno;
      ::close(fd);
      return fail(settings::file_error("read", path, err));
    }
    if (n == 0) break;
    // Tested before appending, so data never grows past the limit. This also catches a regular
    // file that grew after its size was taken; exactly 64 MiB is still accepted.
    if (data.size() + static_cast<size_t>(n) > kMaxInputFileBytes) {
      ::close(fd);
      return fail(too_large(path));
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

vl::Result<json::Value> Service::ReadJSON(const std::string& filename, bool injectCustomerID) const {
  auto content = read_whole_file(filename);
  if (!content) {
    return fail(errors::WithContext(content.error(), "Failed to read file",
                                    errors::Fields{{"filename", json::Value::string(filename)}}));
  }
  auto value = json::parse(*content);
  if (!value) {
    // The reason says what is wrong; the line and column say where.
    return fail(errors::WithContext(json::with_position(value.error(), *content), "Failed to parse JSON",
                                    errors::Fields{{"data", json::Value::string(*content)}}));
  }
  // A customer_id in the file wins over the configured one, and arrays or plain values pass
  // through unchanged.
  if (injectCustomerID && value->is_object() && value->find("customer_id") == nullptr) {
    value->set("customer_id", json::Value::string(Config.CustomerID));
  }
  return std::move(*value);
}

}  // namespace vl::cli
