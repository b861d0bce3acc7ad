#include "cmd/complete/complete.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/complete/deadline.hpp"
#include "cmd/complete/id_source.hpp"
#include "cmd/root/root.hpp"
#include "platform/cmdline/typed_line.hpp"

namespace vl::cmd::complete {
namespace {

// A shell waits for the answer at each TAB: the service gets this long.
constexpr std::chrono::milliseconds kTimeLimit{2000};

// Standard input and standard error become the null device: nothing can
// ask, and nothing reaches the terminal the shell is drawing on.
void quiet_streams() {
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_in >= 0) {
    ::dup2(null_in, 0);
    ::close(null_in);
  }
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_out >= 0) {
    ::dup2(null_out, 2);
    ::close(null_out);
  }
}

}  // namespace

bool asks_to_complete(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], kEntryWord) == 0; }

int Execute(int argc, char** argv) {
  quiet_streams();
  const Deadline deadline(kTimeLimit);
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return 0;
  vl::FdOutput out(1);
  // Kept, not destroyed, as a run keeps its tree: the process ends next.
  static auto* kept = new std::vector<root::Tree*>();  // never destroyed, so still reachable at exit
  root::Tree* tree = kept->emplace_back(new root::Tree(root::createRootCmd(out, home)));
  cmdline::init_default_help(*tree->root);
  IdSource source(*tree->svc, deadline);
  const std::vector<std::string> words(argv + 2, argv + argc);
  const cmdline::LineCompletion answer =
      cmdline::complete_line(*tree->root, words, [&source](const cmdline::ValueQuery& query) { return source(query); });
  (void)out.write(cmdline::format_line_completion(answer));
  return 0;
}

cmdline::ProgramEntry program_entry() { return {kEntryWord, looked_up_flags()}; }

}  // namespace vl::cmd::complete
