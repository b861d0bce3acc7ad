#pragma once
// Runs a program on a pseudo-terminal, as an operator would at a terminal:
// the test types bytes, reads what the program draws and waits for it to end.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_cli.hpp"

namespace vl::testing {

class PtySession {
 public:
  // Starts `program` (an absolute path; empty: the built CLI) with `args`
  // and exactly `env`, on a terminal of `cols` × `rows`. A failure to start
  // is reported as a test failure.
  PtySession(const std::string& program, const std::vector<std::string>& args, const Env& env, int cols = 80,
             int rows = 24);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types `bytes`, reading what the program draws meanwhile so a large
  // paste cannot dead-lock against a program blocked on its output.
  void send(std::string_view bytes);
  // Reads until `text` has appeared in the output after byte `from`; false
  // (and a test failure) when the program ends or `timeout` passes first.
  bool wait_for(std::string_view text, std::size_t from = 0,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Changes the terminal's size; the program gets SIGWINCH.
  void resize(int cols, int rows);
  // Waits for the program to end, reading the rest of its output; returns its
  // exit status, or -1 when it was killed or did not end in time.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Sends `sig` to the program.
  void signal(int sig) const;
  // The signal that ended the program, or 0.
  [[nodiscard]] int term_signal() const { return term_signal_; }
  // The terminal's current settings, as the program left them.
  bool terminal_settings(struct termios& out) const;

  // Everything the program wrote to the terminal so far.
  [[nodiscard]] const std::string& output() const { return output_; }

 private:
  // Reads what is there within `wait`; false once the terminal is closed.
  bool pump(std::chrono::milliseconds wait);

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  int term_signal_ = 0;
  bool exited_ = false;
  std::string output_;
};

}  // namespace vl::testing
