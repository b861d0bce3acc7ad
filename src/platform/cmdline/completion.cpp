#include "platform/cmdline/completion.hpp"

#include <algorithm>
#include <cctype>

#include "platform/cmdline/command.hpp"

namespace vl::cmdline {
namespace {

// The fixed part of the script. @P@ is the prefix of the function names,
// @NAME@ the program's name; the two case bodies hold the tree.
constexpr std::string_view kScript = R"SCRIPT(# bash completion for @NAME@

# Sets @P@_next to the level that the word $2 selects below level $1.
@P@_child() {
    case "$1:$2" in
@CHILD_CASES@        *) return 1 ;;
    esac
}

# Sets the command words, flags, boolean flags and required flags (long
# form, and shorthand or '') of level $1.
@P@_level() {
    @P@_words=() @P@_flags=() @P@_bool_flags=() @P@_required=() @P@_required_short=()
    case "$1" in
@LEVEL_CASES@    esac
}

# Succeeds when $1 is one of the remaining arguments.
@P@_in() {
    local item=$1 e
    shift
    for e; do [[ $e == "$item" ]] && return 0; done
    return 1
}

# Adds to COMPREPLY the candidates (after $1) that start with $1.
@P@_offer() {
    local cur=$1 w
    shift
    for w; do [[ $w == "$cur"* ]] && COMPREPLY+=("$w"); done
}

# Succeeds when the flag argument $2 at level $1 takes the next word as its
# value; an unknown flag is taken to want one.
@P@_takes_value() {
    local arg=$2 j
    @P@_level "$1"
    if [[ $arg == --* ]]; then
        ! @P@_in "$arg" "${@P@_bool_flags[@]}"
        return
    fi
    for ((j = 1; j < ${#arg}; j++)); do
        if ! @P@_in "-${arg:j:1}" "${@P@_bool_flags[@]}"; then
            ((j == ${#arg} - 1))
            return
        fi
    done
    return 1
}

@P@_complete() {
    local cur=${COMP_WORDS[COMP_CWORD]} word i level=0 selecting=1 skip=0 ended=0
    local @P@_next
    local -a @P@_words @P@_flags @P@_bool_flags @P@_required @P@_required_short given=() missing=()
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        # bash splits --flag=value at the '=': the value follows it.
        if [[ $word == "=" ]]; then skip=1; continue; fi
        if ((skip)); then skip=0; continue; fi
        if [[ $word == "--" ]]; then ended=1; break; fi
        if [[ $word == -?* ]]; then
            given+=("${word%%=*}")
            if [[ $word != *=* ]] && @P@_takes_value "$level" "$word"; then skip=1; fi
            continue
        fi
        [[ -z $word || $word == - ]] && continue
        if ((selecting)) && @P@_child "$level" "$word"; then
            level=$@P@_next
        else
            selecting=0
        fi
    done
    @P@_level "$level"
    if ((skip || ended)) || [[ $cur == "=" ]]; then return 0; fi
    if [[ $cur == -* ]]; then
        [[ $cur == *=* ]] || @P@_offer "$cur" "${@P@_flags[@]}"
        return 0
    fi
    for ((i = 0; i < ${#@P@_required[@]}; i++)); do
        @P@_in "${@P@_required[i]}" "${given[@]}" && continue
        [[ -n ${@P@_required_short[i]} ]] && @P@_in "${@P@_required_short[i]}" "${given[@]}" && continue
        missing+=("${@P@_required[i]}")
    done
    @P@_offer "$cur" "${missing[@]}"
    if ((${#COMPREPLY[@]} == 0 && selecting)); then @P@_offer "$cur" "${@P@_words[@]}"; fi
    return 0
}

complete -o default -F @P@_complete @QNAME@
)SCRIPT";

// A word in single quotes, safe for any content.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string quoted_list(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += shell_quote(w);
  }
  return out;
}

std::string function_prefix(const std::string& name) {
  std::string out = "__";
  for (unsigned char c : name) out += std::isalnum(c) ? static_cast<char>(c) : '_';
  return out;
}

std::vector<const Command*> sorted_children(const Command& cmd) {
  std::vector<const Command*> children;
  for (const auto& child : cmd.Commands()) children.push_back(child.get());
  std::sort(children.begin(), children.end(), [](const Command* a, const Command* b) { return a->Name < b->Name; });
  return children;
}

struct Tables {
  std::string prefix;
  std::string child_cases;
  std::string level_cases;
  int levels = 0;
};

std::string level_case(const Command& cmd, int level, const std::string& p) {
  std::vector<std::string> words, longs, shorts, bools, required, required_short;
  for (const Command* child : sorted_children(cmd)) {
    words.push_back(child->Name);
    words.insert(words.end(), child->Aliases.begin(), child->Aliases.end());
  }
  std::vector<Flag*> flags = cmd.VisibleFlags();
  std::stable_sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  for (const Flag* flag : flags) {
    std::string shorthand = flag->Shorthand != 0 ? std::string("-") + flag->Shorthand : "";
    longs.push_back("--" + flag->Name);
    if (!shorthand.empty()) shorts.push_back(shorthand);
    if (flag->IsBool()) {
      bools.push_back("--" + flag->Name);
      if (!shorthand.empty()) bools.push_back(shorthand);
    }
    if (flag->Required) {
      required.push_back("--" + flag->Name);
      required_short.push_back(shorthand);
    }
  }
  longs.insert(longs.end(), shorts.begin(), shorts.end());
  std::string indent(12, ' ');
  return "        " + std::to_string(level) + ")\n" +                              //
         indent + p + "_words=(" + quoted_list(words) + ")\n" +                    //
         indent + p + "_flags=(" + quoted_list(longs) + ")\n" +                    //
         indent + p + "_bool_flags=(" + quoted_list(bools) + ")\n" +               //
         indent + p + "_required=(" + quoted_list(required) + ")\n" +              //
         indent + p + "_required_short=(" + quoted_list(required_short) + ")\n" +  //
         indent + ";;\n";
}

// Numbers the commands in preorder and fills both case bodies.
void add_level(const Command& cmd, Tables& t) {
  const int level = t.levels++;
  t.level_cases += level_case(cmd, level, t.prefix);
  for (const Command* child : sorted_children(cmd)) {
    const std::string target = std::to_string(t.levels);
    std::string patterns = shell_quote(std::to_string(level) + ":" + child->Name);
    for (const auto& alias : child->Aliases) {
      patterns += '|';
      patterns += shell_quote(std::to_string(level) + ":" + alias);
    }
    t.child_cases += "        " + patterns + ") " + t.prefix + "_next=" + target + " ;;\n";
    add_level(*child, t);
  }
}

void replace_all(std::string& s, std::string_view from, const std::string& to) {
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
}

}  // namespace

std::string GenBashCompletion(const Command& root) {
  Tables tables;
  tables.prefix = function_prefix(root.Name);
  add_level(root, tables);
  std::string script(kScript);
  replace_all(script, "@CHILD_CASES@", tables.child_cases);
  replace_all(script, "@LEVEL_CASES@", tables.level_cases);
  replace_all(script, "@QNAME@", shell_quote(root.Name));
  replace_all(script, "@NAME@", root.Name);
  replace_all(script, "@P@", tables.prefix);
  return script;
}

}  // namespace vl::cmdline
