// Answers read by the prompt: each one checked before it is returned, a
// refused one asked again at a terminal and an error from a pipe, and a line
// without end never held whole.

#include "platform/prompt/prompt.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace vl::prompt {
namespace {

// `count` bytes of `fill`, then `tail`.
std::string run_of(std::size_t count, char fill, std::string_view tail = {}) {
  std::string text(count, fill);
  text.append(tail);
  return text;
}

TEST(AnswerProblem, RefusesWhatCannotBeSavedOrSent) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"plain", "api.example.com", std::nullopt},
      {"UTF-8", "\xc3\x89tudes \xe4\xb8\xad\xe6\x96\x87", std::nullopt},
      {"blanks", "   ", std::nullopt},
      {"empty", "", std::nullopt},
      {"carriage return", "key\r", "holds the control character U+000D (at byte 4)"},
      {"NUL", std::string("a\0b", 3), "holds the control character U+0000 (at byte 2)"},
      {"tab", "a\tb", "holds the control character U+0009 (at byte 2)"},
      {"escape", "\x1b[2J", "holds the control character U+001B (at byte 1)"},
      {"DEL", "ab\x7f", "holds the control character U+007F (at byte 3)"},
      {"C1", "a\xc2\x85", "holds the control character U+0085 (at byte 2)"},
      {"invalid byte", "ab\xff", "is not valid UTF-8 (byte 0xFF at byte 3)"},
      {"overlong form", "\xc0\xaf", "is not valid UTF-8 (byte 0xC0 at byte 1)"},
      {"cut character", "a\xe4\xb8", "is not valid UTF-8 (byte 0xE4 at byte 2)"},
      {"at the limit", run_of(kMaxAnswerBytes, 'x'), std::nullopt},
      {"past the limit", run_of(kMaxAnswerBytes + 1, 'x'), "is longer than 65536 bytes, the most an answer may hold"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_problem(Answer{c.line, false}), c.problem) << c.name;
  EXPECT_EQ(answer_problem(Answer{"", false, true}), "is longer than 65536 bytes, the most an answer may hold");
}

class PromptFromFile : public ::testing::Test {
 protected:
  // A prompt reading `input` from a file and drawing into another.
  Prompt& open(const std::string& input) {
    close_all();
    in_ = ::open(dir_.write_file("in", input).c_str(), O_RDONLY | O_CLOEXEC);
    out_ = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    prompt_.emplace(in_, out_);
    return *prompt_;
  }
  ~PromptFromFile() override { close_all(); }
  void close_all() {
    prompt_.reset();
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    in_ = out_ = -1;
  }

  testing::TempDir dir_;
  int in_ = -1;
  int out_ = -1;
  std::optional<Prompt> prompt_;
};

TEST_F(PromptFromFile, ARefusedAnswerFromAPipeIsAnErrorNamingTheQuestion) {
  struct Case {
    const char* name;
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"carriage return", "host\r\nnext\n",
       "the answer to \"API host\" holds the control character U+000D (at byte 5)"},
      {"NUL", std::string("ho\0st\n", 6), "the answer to \"API host\" holds the control character U+0000 (at byte 3)"},
      {"invalid UTF-8", "h\xffost\n", "the answer to \"API host\" is not valid UTF-8 (byte 0xFF at byte 2)"},
      {"a long line, then a good one", run_of(kMaxAnswerBytes + 1, 'x', "\nok\n"),
       "the answer to \"API host\" is longer than 65536 bytes, the most an answer may hold"},
      {"a long last line", run_of(3 * kMaxAnswerBytes, 'x'),
       "the answer to \"API host\" is longer than 65536 bytes, the most an answer may hold"},
  };
  for (const auto& c : cases) {
    Prompt& prompt = open(c.input);
    auto answer = prompt.input({"API host: ", "API host"}, nullptr);
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error().message(), c.error) << c.name;
  }
}

TEST_F(PromptFromFile, GoodAnswersPassAsTheyAre) {
  Prompt& prompt = open("a b \xc3\xa9\n\n" + run_of(kMaxAnswerBytes, 'y'));
  for (const std::string& want : {std::string("a b \xc3\xa9"), std::string(), run_of(kMaxAnswerBytes, 'y')}) {
    auto answer = prompt.input({"> ", "x"}, nullptr);
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ(answer->line, want);
    EXPECT_FALSE(answer->ended);
  }
  auto end = prompt.input({"> ", "x"}, nullptr);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->ended);
}

TEST(Prompt, AnEndlessLineIsRefusedWithoutBeingHeld) {
  // /dev/zero never ends a line: reading it whole would never stop.
  const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  {
    Prompt prompt(zero, null);
    auto answer = prompt.input({"API host: ", "API host"}, nullptr);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().message(),
              "the answer to \"API host\" is longer than 65536 bytes, the most an answer may hold");
  }
  ::close(zero);
  ::close(null);
}

// Reads the terminal's other side until `text` has appeared, for at most
// ten seconds.
std::string read_until(int fd, const std::string& text) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    struct pollfd p {
      fd, POLLIN, 0
    };
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return seen;
}

// At a terminal read line by line (as with TERM=dumb), a refused answer is
// asked for again.
TEST(Prompt, ARefusedAnswerAtATerminalIsAskedAgain) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Ctrl-V makes the terminal pass the carriage return on as typed.
  const std::string typed = "ab\x16\rc\nok\n";
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  {
    Prompt prompt(slave, slave, LineEditing::Never);
    auto answer = prompt.input({"Host: ", "Host"}, nullptr);
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ(answer->line, "ok");
  }
  const std::string message = "The answer holds the control character U+000D (at byte 3); please answer again.";
  // What the terminal shows passes through the kernel on its own time:
  // read until the question was asked again, or give up after a while.
  std::string shown = read_until(master, message);
  const std::size_t at = shown.find(message);
  ASSERT_NE(at, std::string::npos) << shown;
  if (shown.find("Host: ", at) == std::string::npos) shown += read_until(master, "Host: ");
  EXPECT_NE(shown.find("Host: ", at), std::string::npos) << "asked again: " << shown;
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace vl::prompt
