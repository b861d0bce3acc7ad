/*
 * Turns the words of an unfinished command line into completion candidates, and that answer into
 * the text a shell script reads. complete_line replays all words but the last through walk, which
 * records the command reached, the flags met with their values, and whether a flag still waits for
 * its value. That state and the shape of the last word pick the helper that answers, and the tests
 * run in a fixed order because a flag's value may itself look like a flag or a command. An answer
 * of Files hands the word back to the shell, while an empty Words or Found list means there is
 * nothing to offer.
 */
#include "platform/cmdline/typed_line.hpp"

#include <algorithm>

#include "platform/cmdline/command.hpp"
#include "platform/cmdline/parser.hpp"

namespace vl::cmdline {
namespace {
// Named, so that a unity build's other files in this namespace meet none of
// these helpers.
namespace typed {

using Kind = LineCompletion::Kind;

// The pointers belong to the tree, so the list must not outlive it.
std::vector<const Command*> sorted_children(const Command& cmd) {
  std::vector<const Command*> children;
  for (const auto& child : cmd.commands()) children.push_back(child.get());
  std::stable_sort(children.begin(), children.end(),
                   [](const Command* a, const Command* b) { return a->Name < b->Name; });
  return children;
}

std::vector<Flag*> sorted_flags(const Command& cmd) {
  std::vector<Flag*> flags = cmd.visible_flags();
  std::stable_sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  return flags;
}

bool is_flag_word(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// The flag that the argument `word` ("--name" or "-s") names at `cmd`.
Flag* flag_named(const Command& cmd, std::string_view word) {
  // The index holds plain pointers, so the flag returned stays usable after this local index is
  // gone.
  const FlagIndex index(cmd);
  if (word.starts_with("--")) return index.by_name(word.substr(2));
  // Only a lone shorthand resolves: "-o" does, while "-ofile" and "-ab" give null.
  if (word.size() == 2 && word[0] == '-') return index.by_shorthand(word[1]);
  return nullptr;
}

// What the words before the one being completed select, read as the bash
// script reads them.
struct Walk {
  const Command* level = nullptr;
  const Command* path = nullptr;  // inside a command path (help's arguments)
  bool in_path = false;
  bool path_lost = false;  // a word of the path names no command
  bool selecting = true;   // every word so far named a command
  bool skip = false;       // the next word is a flag's value
  bool ended = false;      // "--" was met
  // Flag names as typed, without any "=value", including names the command does not know; `given`
  // holds only those that resolved to a flag.
  std::vector<std::string> given_words;
  std::vector<GivenFlag> given;
  bool awaiting_value = false;  // the last of `given` takes the next word
};

// Looks the flag up at the level reached so far, so a flag typed before a command word is resolved
// against the parent command.
void take_flag(Walk& w, const std::string& word) {
  const std::size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  w.given_words.push_back(name);
  Flag* flag = flag_named(*w.level, name);
  w.awaiting_value = false;
  // An unknown flag also sets `skip`, but leaves `awaiting_value` false, so walk passes over its
  // value without writing to an entry of `given`.
  if (eq == std::string::npos && takes_next_argument(FlagIndex(*w.level), word)) {
    w.skip = true;
    w.awaiting_value = flag != nullptr;
  }
  // "--n=3" is stored with "3" at once; "--n" is stored empty, and walk fills in the value if the
  // flag takes the next word.
  if (flag != nullptr) w.given.push_back({flag, eq == std::string::npos ? "" : word.substr(eq + 1)});
}

void take_word(const Command& root, Walk& w, const std::string& word) {
  if (w.in_path) {
    const Command* next = w.path_lost ? nullptr : w.path->find_child(word);
    // A lost path stays lost: later words are not looked up again, even if they would name a
    // command.
    w.path_lost = next == nullptr;
    if (next != nullptr) w.path = next;
  } else if (const Command* next = w.selecting ? w.level->find_child(word) : nullptr; next != nullptr) {
    w.level = next;
    if (next->args_are_command_path) {
      w.in_path = true;
      // The path starts over at the root, while `level` stays on this command, so flags typed
      // later are still looked up here.
      w.path = &root;
    }
  } else {
    // From here on words are plain arguments, so a later one that happens to equal a subcommand's
    // name no longer moves `level`.
    w.selecting = false;
  }
}

Walk walk(const Command& root, const std::vector<std::string>& before) {
  Walk w;
  w.level = &root;
  for (const std::string& word : before) {
    // bash splits --flag=value at the '=': the value follows it.
    if (word == "=") {
      // Tested before `skip`, so that "=" is not taken for the value itself: "--out", "=", "x"
      // stores "x" for --out.
      w.skip = true;
      continue;
    }
    if (w.skip) {
      w.skip = false;
      if (w.awaiting_value) w.given.back().value = word;
      w.awaiting_value = false;
      continue;
    }
    if (word == "--") {
      w.ended = true;
      break;
    }
    if (is_flag_word(word)) {
      take_flag(w, word);
      continue;
    }
    // Neither word ends the selection, so a command word may still follow.
    if (word.empty() || word == "-") continue;
    take_word(root, w, word);
  }
  return w;
}

bool was_given(const Walk& w, const std::string& word) {
  // The empty word is what shorthand_of returns for a flag without a shorthand, and it counts as
  // not given.
  return !word.empty() && std::find(w.given_words.begin(), w.given_words.end(), word) != w.given_words.end();
}

std::string shorthand_of(const Flag& flag) {
  return flag.shorthand != 0 ? std::string("-") + flag.shorthand : std::string();
}

void offer(std::vector<Candidate>& out, const std::string& cur, const std::string& value,
           const std::string& description) {
  if (value.starts_with(cur)) out.push_back({value, description});
}

// The command words below `cmd` (names, each followed by its aliases).
std::vector<Candidate> command_words(const Command& cmd, const std::string& cur) {
  std::vector<Candidate> out;
  for (const Command* child : sorted_children(cmd)) {
    offer(out, cur, child->Name, child->short_help);
    for (const auto& alias : child->aliases) offer(out, cur, alias, child->short_help);
  }
  return out;
}

// The items of a comma-separated list value: the one after the last comma,
// leaving out the items listed already.
std::vector<Candidate> list_items(const std::vector<std::string>& words, const std::string& cur) {
  // With "red,gr" typed, `head` is "red," and `item` is "gr"; "green" is offered as "red,green",
  // since a candidate replaces the whole word.
  const std::size_t comma = cur.rfind(',');
  const std::string head = comma == std::string::npos ? "" : cur.substr(0, comma + 1);
  const std::string item = comma == std::string::npos ? cur : cur.substr(comma + 1);
  std::vector<Candidate> out;
  for (const auto& w : words) {
    // The commas added on both sides make only whole items match, so a listed "reddish" does not
    // hide "red".
    if (w.starts_with(item) && ("," + head).find("," + w + ",") == std::string::npos) out.push_back({head + w, ""});
  }
  return out;
}

LineCompletion value_of(const Walk& w, const std::string& flag_word, const std::string& cur,
                        const ValueSource& source) {
  const Flag* flag = flag_named(*w.level, flag_word);
  if (flag == nullptr) return {Kind::Files, {}};
  if (source) {
    // An empty list from the source is still an answer and stops here; only nullopt goes on to the
    // flag's own completion.
    if (auto found = source(ValueQuery{*w.level, *flag, cur, w.given})) return {Kind::Found, std::move(*found)};
  }
  const ValueCompletion& completion = flag->completion;
  if (completion.kind != ValueCompletion::Kind::Words || completion.words.empty()) return {Kind::Files, {}};
  if (completion.list) return {Kind::Words, list_items(completion.words, cur)};
  std::vector<Candidate> out;
  for (const auto& word : completion.words) offer(out, cur, word, "");
  return {Kind::Words, std::move(out)};
}

LineCompletion flags_of(const Walk& w, const std::string& cur) {
  std::vector<Candidate> out;
  for (const Flag* flag : sorted_flags(*w.level)) {
    const std::string long_form = "--" + flag->Name;
    const std::string short_form = shorthand_of(*flag);
    // Either spelling counts as given, so "-o" also hides "--out"; repeatable flags stay on offer.
    if (!flag->Value->is_repeatable() && (was_given(w, long_form) || was_given(w, short_form))) continue;
    offer(out, cur, long_form, flag->Usage);
    if (!short_form.empty()) offer(out, cur, short_form, flag->Usage);
  }
  // Braced initializers are evaluated left to right, so `out` is tested before it is moved from.
  return {out.empty() ? Kind::Files : Kind::Words, std::move(out)};
}

// Flags marked required that are still missing; else the command words.
LineCompletion words_of(const Walk& w, const std::string& cur) {
  std::vector<Candidate> out;
  for (const Flag* flag : sorted_flags(*w.level)) {
    if (!flag->required || was_given(w, "--" + flag->Name) || was_given(w, shorthand_of(*flag))) continue;
    offer(out, cur, "--" + flag->Name, flag->Usage);
  }
  // Required flags come first only while the word is empty: a typed "li" matches no "--" name, so
  // the command words are offered despite a missing flag.
  if (out.empty() && w.selecting) out = command_words(*w.level, cur);
  return {out.empty() ? Kind::Files : Kind::Words, std::move(out)};
}

// The value typed in the same word as its flag: "--flag=value".
LineCompletion joined_value_of(const Walk& w, const std::string& cur, const ValueSource& source) {
  const std::size_t eq = cur.find('=');
  const std::string flag_word = cur.substr(0, eq + 1);
  LineCompletion out = value_of(w, cur.substr(0, eq), cur.substr(eq + 1), source);
  // The shell replaces the whole word, so for "--out=ye" the candidate "yes" must become
  // "--out=yes".
  for (auto& c : out.candidates) c.value.insert(0, flag_word);
  return out;
}

}  // namespace typed
}  // namespace

using typed::Kind;

LineCompletion complete_line(const Command& root, const std::vector<std::string>& words, const ValueSource& source) {
  // Guarantees a last word, which the iterator arithmetic and back() below rely on.
  if (words.empty()) return complete_line(root, {""}, source);
  const std::vector<std::string> before(words.begin(), words.end() - 1);
  typed::Walk w = typed::walk(root, before);
  if (w.ended) return {Kind::Files, {}};
  std::string cur = words.back();
  // Comes before the tests for a leading "-", because here even "-x" is the start of a value.
  if (w.skip) {
    // The flag whose value this is was not given yet.
    if (w.awaiting_value) w.given.pop_back();
    // For "--out", "=", "x" the word before the cursor is "=", so the flag is one further back; if
    // the cursor is on "=" itself, nothing of the value is typed yet.
    std::string flag_word = before.empty() ? "" : before.back();
    if (cur == "=") {
      cur.clear();
    } else if (flag_word == "=" && before.size() >= 2) {
      flag_word = before[before.size() - 2];
    }
    return value_of(w, flag_word, cur, source);
  }
  // Reached when the word before takes no value from the next argument.
  if (cur == "=") return {Kind::Files, {}};
  if (cur.starts_with("--") && cur.find('=') != std::string::npos) return joined_value_of(w, cur, source);
  if (cur.starts_with("-")) return flags_of(w, cur);
  // Under a lost path the answer is an empty Words list, so file names are not offered in place of
  // commands.
  if (w.in_path) return {Kind::Words, w.path_lost ? std::vector<Candidate>{} : typed::command_words(*w.path, cur)};
  return words_of(w, cur);
}

std::string format_line_completion(const LineCompletion& completion) {
  // Works on a copy, since a tab or line break left in a text would split the record the script
  // reads.
  auto clean = [](std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
  };
  std::string out;
  switch (completion.kind) {
    case LineCompletion::Kind::Words:
      out = "words\n";
      break;
    case LineCompletion::Kind::Found:
      out = "found\n";
      break;
    case LineCompletion::Kind::Files:
      out = "files\n";
      break;
  }
  for (const auto& c : completion.candidates) out += clean(c.value) + "\t" + clean(c.description) + "\n";
  return out;
}

}  // namespace vl::cmdline
