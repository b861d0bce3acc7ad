#pragma once
// Completion of a command line typed so far, for shells that ask the
// program itself: the same offers as the bash completion script (command
// words, flags, the values a flag's completion names, command paths after
// help), each with the help text that goes beside it, and the values of
// flags that a caller-supplied source looks up.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vl::cmdline {

class Command;
class Flag;

// One offer: the text that replaces the word, and what is shown beside it.
struct Candidate {
  std::string value;
  std::string description;

  bool operator==(const Candidate&) const = default;
};

// A flag met before the word being completed, with its value (empty for a
// boolean flag or one whose value was not given).
struct GivenFlag {
  Flag* flag = nullptr;
  std::string value;
};

// The value being completed, for a source of values.
struct ValueQuery {
  const Command& command;        // the command the words select
  const Flag& flag;              // whose value is typed
  std::string typed;             // what is typed of the value
  std::vector<GivenFlag> given;  // every flag met before, in order
};

// The values a source looks up for the flag of `query`, already matched
// against what is typed; none when the source does not know the flag, which
// then gets its own completion.
using ValueSource = std::function<std::optional<std::vector<Candidate>>(const ValueQuery& query)>;

struct LineCompletion {
  enum class Kind {
    Words,  // the candidates (from the tree), and nothing else
    Found,  // the candidates the value source gave, and nothing else
    Files,  // file names: the candidates are empty
  };
  Kind kind = Kind::Words;
  std::vector<Candidate> candidates;
};

// Completes the last of `words` (the arguments after the program's name up
// to the cursor; the last may be empty) against the tree of `root`. Words
// may be split at '=' as bash splits them ("--flag", "=", "value"). Where
// the bash script would leave the word to the shell's default, the answer is
// Files.
LineCompletion complete_line(const Command& root, const std::vector<std::string>& words,
                             const ValueSource& source = {});

// The answer as the completion scripts read it: the kind ("words", "found"
// or "files") on the first line, then one line per candidate, its value and
// its description separated by a tab. Tabs and line breaks inside either
// become spaces.
std::string format_line_completion(const LineCompletion& completion);

}  // namespace vl::cmdline
