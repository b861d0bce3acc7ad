#pragma once
// The local sandbox of the service (sandbox/main.js) as a child process of a
// test: started in a process group of its own on a free port, and stopped with
// that whole group when the object goes away.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_cli.hpp"

namespace vl::contract {

// One request as the sandbox logged it.
struct LoggedRequest {
  int status = 0;
  std::vector<std::string> operations;  // root fields of the document
  std::vector<std::string> errors;      // messages of the answer's "errors"
};

class SandboxProcess {
 public:
  // Starts the sandbox with its request log in `dir`. A failure to start is a
  // test failure and leaves url() empty.
  explicit SandboxProcess(const std::filesystem::path& dir);
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] const std::string& api_key() const { return api_key_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // The MD_ settings that point the program at the sandbox.
  [[nodiscard]] testing::Env settings() const;
  // The requests logged since the last call.
  std::vector<LoggedRequest> take_requests();
  // What the sandbox wrote on standard error, for failure messages.
  [[nodiscard]] std::string log_text() const;
  // Stops the sandbox and its process group; true when it exited by itself
  // on SIGTERM. Called by the destructor when not called before.
  bool stop();

 private:
  std::filesystem::path log_file_;
  std::filesystem::path requests_file_;
  size_t requests_seen_ = 0;
  std::string url_;
  std::string api_key_ = "contract-key";
  pid_t pid_ = -1;
};

// Paths of the node binary and the sandbox's entry point.
std::string node_path();
std::string sandbox_main();

// Whether any process still carries NAME=VALUE in its environment.
bool process_with_env_exists(const std::string& name, const std::string& value);

}  // namespace vl::contract
