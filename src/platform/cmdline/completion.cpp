/*
 * Turns a command tree into completion scripts for bash, zsh and fish by filling markers such as
 * @P@ in fixed script texts. For bash, add_level walks the tree once and collects the bodies of
 * four case statements in a Tables, so that script completes without running the program. The
 * lookup hook, the zsh front and the fish script run the program with the words typed and read its
 * answer: a first line that tells the kind, then one offer a line. The hook and the zsh front fall
 * back to the bash functions, so those must be defined in the same shell.
 */
#include "platform/cmdline/completion.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/cmdline/command.hpp"
#include "platform/text/strings.hpp"

namespace vl::cmdline {
namespace {

// The fixed part of the script. @P@ is the prefix of the function names,
// @NAME@ the program's name; the two case bodies hold the tree.
constexpr std::string_view kScript = R"SCRIPT(# bash completion for @NAME@
# shellcheck shell=bash

# Sets @P@_next to the level that the word $2 selects below level $1.
@P@_child() {
    case "$1:$2" in
@CHILD_CASES@        *) return 1 ;;
    esac
}

# Succeeds when the arguments of level $1 are a command path from the root.
@P@_path_args() {
    case "$1" in
@PATH_CASES@        *) return 1 ;;
    esac
}

# Sets the command words of level $1 and its flags: long form, shorthand or
# '', traits (b: boolean, r: required, m: may be given more than once) and
# the number of the value offer (0: none).
@P@_level() {
    @P@_words=() @P@_longs=() @P@_shorts=() @P@_traits=() @P@_offers=()
    case "$1" in
@LEVEL_CASES@    esac
}

# Sets the kind (words, list, files, or none: the shell's default) and the
# words of value offer $1.
@P@_offer_of() {
    @P@_kind='' @P@_values=()
    case "$1" in
@OFFER_CASES@    esac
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

# Sets @P@_at to the index of the flag argument $1 (--name or -s) at the
# level last set, or -1.
@P@_find() {
    local j
    @P@_at=-1
    for ((j = 0; j < ${#@P@_longs[@]}; j++)); do
        if [[ $1 == "${@P@_longs[j]}" || ($1 == "${@P@_shorts[j]}" && -n $1) ]]; then
            @P@_at=$j
            return 0
        fi
    done
    return 1
}

# Succeeds when the flag argument $2 at level $1 takes the next word as its
# value; an unknown flag is taken to want one.
@P@_takes_value() {
    local arg=$2 j
    @P@_level "$1"
    if [[ $arg == --* ]]; then
        @P@_find "$arg" || return 0
        [[ ${@P@_traits[@P@_at]} != *b* ]]
        return
    fi
    for ((j = 1; j < ${#arg}; j++)); do
        if ! @P@_find "-${arg:j:1}" || [[ ${@P@_traits[@P@_at]} != *b* ]]; then
            ((j == ${#arg} - 1))
            return
        fi
    done
    return 1
}

# Adds file names starting with $1.
@P@_files() {
    local f
    compopt -o filenames 2>/dev/null
    while IFS= read -r f; do COMPREPLY+=("$f"); done < <(compgen -f -- "$1")
}

# Offers values starting with $2 for the flag argument $1 at the level last
# set.
@P@_value() {
    local flag=$1 cur=$2 head='' item w
    local @P@_kind
    local -a @P@_values
    if @P@_find "$flag"; then @P@_offer_of "${@P@_offers[@P@_at]}"; else @P@_offer_of 0; fi
    case $@P@_kind in
    words)
        @P@_offer "$cur" "${@P@_values[@]}"
        # No value fits: no file names either.
        ((${#COMPREPLY[@]})) || compopt +o default 2>/dev/null
        # A word ending in '_' is the start of a value: no space after it.
        for w in "${COMPREPLY[@]}"; do [[ $w == *_ ]] || return 0; done
        ((${#COMPREPLY[@]})) && compopt -o nospace 2>/dev/null
        ;;
    list)
        # The item after the last comma, leaving out the items already listed.
        [[ $cur == *,* ]] && head=${cur%,*},
        item=${cur##*,}
        for w in "${@P@_values[@]}"; do
            [[ $w == "$item"* && ,$head != *,"$w",* ]] && COMPREPLY+=("$head$w")
        done
        ((${#COMPREPLY[@]})) || compopt +o default 2>/dev/null
        ;;
    files) @P@_files "$cur" ;;
    esac
}

@P@_complete() {
    local cur=${COMP_WORDS[COMP_CWORD]} word flag i level=0 path=-1 selecting=1 skip=0 ended=0
    local @P@_next @P@_at
    local -a @P@_words @P@_longs @P@_shorts @P@_traits @P@_offers given=()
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
        if ((path >= 0)); then
            if @P@_child "$path" "$word"; then path=$@P@_next; else path=-2; fi
        elif ((selecting)) && @P@_child "$level" "$word"; then
            level=$@P@_next
            @P@_path_args "$level" && path=0
        else
            selecting=0
        fi
    done
    ((ended)) && return 0
    @P@_level "$level"
    if ((skip)); then
        flag=${COMP_WORDS[COMP_CWORD-1]}
        if [[ $cur == "=" ]]; then
            cur=
        elif [[ $flag == "=" ]]; then
            flag=${COMP_WORDS[COMP_CWORD-2]}
        fi
        @P@_value "$flag" "$cur"
        return 0
    fi
    [[ $cur == "=" ]] && return 0
    if [[ $cur == --*=* ]]; then
        # One word with its value, as zsh passes it: complete the value.
        @P@_value "${cur%%=*}" "${cur#*=}"
        for ((i = 0; i < ${#COMPREPLY[@]}; i++)); do COMPREPLY[i]=${cur%%=*}=${COMPREPLY[i]}; done
        return 0
    fi
    if [[ $cur == -* ]]; then
        for ((i = 0; i < ${#@P@_longs[@]}; i++)); do
            if [[ ${@P@_traits[i]} != *m* ]]; then
                @P@_in "${@P@_longs[i]}" "${given[@]}" && continue
                [[ -n ${@P@_shorts[i]} ]] && @P@_in "${@P@_shorts[i]}" "${given[@]}" && continue
            fi
            @P@_offer "$cur" "${@P@_longs[i]}" "${@P@_shorts[i]}"
        done
        return 0
    fi
    if ((path != -1)); then
        ((path >= 0)) && @P@_level "$path" && @P@_offer "$cur" "${@P@_words[@]}"
        ((${#COMPREPLY[@]})) || compopt +o default 2>/dev/null
        return 0
    fi
    for ((i = 0; i < ${#@P@_longs[@]}; i++)); do
        [[ ${@P@_traits[i]} == *r* ]] || continue
        @P@_in "${@P@_longs[i]}" "${given[@]}" && continue
        [[ -n ${@P@_shorts[i]} ]] && @P@_in "${@P@_shorts[i]}" "${given[@]}" && continue
        @P@_offer "$cur" "${@P@_longs[i]}"
    done
    if ((${#COMPREPLY[@]} == 0 && selecting)); then @P@_offer "$cur" "${@P@_words[@]}"; fi
    return 0
}

complete @OPTIONS@ -F @P@_complete @QNAME@
)SCRIPT";

// A word in single quotes, safe for any content.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  // A single-quoted shell string cannot hold a single quote, so each one closes the string, adds
  // an escaped quote and opens it again: it's becomes 'it'\''s'. An empty string becomes '', which
  // still counts as a word.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Every word yields at least its two quotes, so an empty one keeps its place in the bash array.
// The _shorts array depends on that to stay in step with _longs.
std::string quoted_list(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += shell_quote(w);
  }
  return out;
}

// Words that need no quoting, such as numbers.
std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Bash function and variable names start with this, so whatever is not a letter or digit becomes
// an underscore: my-tool gives __my_tool. The characters are read as unsigned because isalnum is
// undefined for negative values other than EOF.
std::string function_prefix(const std::string& name) {
  std::string out = "__";
  for (unsigned char c : name) out += std::isalnum(c) ? static_cast<char>(c) : '_';
  return out;
}

// commands() builds the lazy children, so writing a bash script builds the whole tree. Both
// level_case and add_level go through here, which puts words and level numbers in name order
// whatever the order of attachment. The pointers are borrowed from cmd, which must outlive the
// list.
std::vector<const Command*> sorted_children(const Command& cmd) {
  std::vector<const Command*> children;
  for (const auto& child : cmd.commands()) children.push_back(child.get());
  std::sort(children.begin(), children.end(), [](const Command* a, const Command* b) { return a->Name < b->Name; });
  return children;
}

// What one walk of the tree gathers. The same object goes through the whole recursion, so level
// and offer numbers are unique across the script. The four strings of cases are finished lines of
// bash that replace the markers in kScript.
struct Tables {
  std::string prefix;
  std::string child_cases;
  std::string level_cases;
  std::string path_cases;
  std::string offer_cases;
  // The value offers met so far, by their case text; 0 is no offer.
  std::map<std::string, int> offers;
  // The next number to give out; once the walk is over, the number of commands.
  int levels = 0;
};

// The case body that sets the words of a value offer.
std::string offer_body(const ValueCompletion& completion, const std::string& p) {
  // Files wins even when list is set; otherwise list tells comma-separated values from single
  // ones. With the prefix __tool, the words a and b give __tool_kind=words __tool_values=('a'
  // 'b').
  const char* kind = completion.kind == ValueCompletion::Kind::Files ? "files" : completion.list ? "list" : "words";
  std::string out = p + "_kind=" + kind;
  // The script clears _values before its case statement, so leaving the array out means the same
  // as an empty one.
  if (!completion.words.empty()) out += " " + p + "_values=(" + quoted_list(completion.words) + ")";
  return out;
}

// The number of the flag's value offer, adding it when new.
int offer_number(const Flag& flag, Tables& t) {
  const ValueCompletion& completion = flag.completion;
  // Offer 0 has no case arm, so the script leaves the kind empty and the shell's own file names
  // are offered.
  if (completion.kind == ValueCompletion::Kind::Anything) return 0;
  // The kind words without any values would make the script switch file names off and offer
  // nothing, so an empty list counts as no offer.
  if (completion.kind == ValueCompletion::Kind::Words && completion.words.empty()) return 0;
  const std::string body = offer_body(completion, t.prefix);
  // The size is read before the insertion, so the first body gets 1 and 0 stays free. A body met
  // before is not inserted again: two flags that both offer json and text share one number and one
  // case arm.
  auto [it, added] = t.offers.emplace(body, static_cast<int>(t.offers.size()) + 1);
  if (added) t.offer_cases += "        " + std::to_string(it->second) + ") " + body + " ;;\n";
  return it->second;
}

// The script tests for these letters with patterns such as *b*, so they can be combined: a
// required flag that may be repeated gives rm. With b the next word is not taken as the flag's
// value, r gets the flag offered ahead of the subcommands until it is given, and m lets it be
// offered again afterwards.
std::string traits(const Flag& flag) {
  std::string out;
  if (flag.is_bool()) out += 'b';
  if (flag.required) out += 'r';
  if (flag.Value->is_repeatable()) out += 'm';
  return out;
}

// Writes one arm of the script's _level function. Of its five arrays, longs, shorts, traits and
// offers run in parallel: the index that _find gets for a flag also picks its traits and its
// offer. Each pass of the flag loop must therefore push to all four, or later flags would take a
// neighbour's values. Besides returning the text, this may add offers to t.
std::string level_case(const Command& cmd, int level, Tables& t) {
  std::vector<std::string> words, longs, shorts, flag_traits, offers;
  for (const Command* child : sorted_children(cmd)) {
    words.push_back(child->Name);
    // An alias is offered like a name, and add_level gives it a pattern that selects the same
    // level.
    words.insert(words.end(), child->aliases.begin(), child->aliases.end());
  }
  std::vector<Flag*> flags = cmd.visible_flags();
  // visible_flags lists local flags before inherited ones. The stable sort keeps that order should
  // two share a name, and _find stops at the first match.
  std::stable_sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  for (const Flag* flag : flags) {
    longs.push_back("--" + flag->Name);
    // A flag without a shorthand adds an empty string rather than nothing, to keep the arrays
    // aligned. _find does not match it, as it wants a non-empty argument there.
    shorts.push_back(flag->shorthand != 0 ? std::string("-") + flag->shorthand : "");
    flag_traits.push_back(traits(*flag));
    offers.push_back(std::to_string(offer_number(*flag, t)));
  }
  const std::string& p = t.prefix;
  std::string indent(12, ' ');
  return "        " + std::to_string(level) + ")\n" +                   //
         indent + p + "_words=(" + quoted_list(words) + ")\n" +         //
         indent + p + "_longs=(" + quoted_list(longs) + ")\n" +         //
         indent + p + "_shorts=(" + quoted_list(shorts) + ")\n" +       //
         indent + p + "_traits=(" + quoted_list(flag_traits) + ")\n" +  //
         indent + p + "_offers=(" + join_words(offers) + ")\n" +        //
         indent + ";;\n";
}

// Numbers the commands in preorder and fills the case bodies.
void add_level(const Command& cmd, Tables& t) {
  // The number is taken before the children are visited, so the root gets 0, the level at which
  // the script starts.
  const int level = t.levels++;
  t.level_cases += level_case(cmd, level, t);
  // After such a command the script follows the remaining words from level 0 again, so they
  // complete like a command line typed from the root.
  if (cmd.args_are_command_path) t.path_cases += "        " + std::to_string(level) + ") return 0 ;;\n";
  for (const Command* child : sorted_children(cmd)) {
    // The child takes this number when add_level is called on it below, so nothing may advance
    // t.levels in between. With a and b below the root and x below a, a reads 1; its call uses up
    // 1 and 2, so b reads 3.
    const std::string target = std::to_string(t.levels);
    // The level is part of the pattern because the same word may stand at several levels. A child
    // list with the alias ls below the root gives '0:list'|'0:ls'.
    std::string patterns = shell_quote(std::to_string(level) + ":" + child->Name);
    for (const auto& alias : child->aliases) {
      patterns += '|';
      patterns += shell_quote(std::to_string(level) + ":" + alias);
    }
    // _next is a local variable of the script's _complete, which bash lets the functions called
    // from there set. The arm's success tells _complete that the word named a command; the default
    // arm returns 1.
    t.child_cases += "        " + patterns + ") " + t.prefix + "_next=" + target + " ;;\n";
    add_level(*child, t);
  }
}

}  // namespace

// Where the script offers nothing, the shell offers file names.
constexpr const char* kOptions = "-o default";

// Has to match the name @P@_complete in kScript, which is filled with the same prefix.
std::string completion_function(const Command& root) { return function_prefix(root.Name) + "_complete"; }

std::string gen_bash_completion(const Command& root) {
  Tables tables;
  // Set before the walk, since the case bodies are written with the prefix itself and not with
  // @P@.
  tables.prefix = function_prefix(root.Name);
  add_level(root, tables);
  std::string script(kScript);
  // Each case marker shares its line with the default arm or the esac that follows. An empty table
  // thus leaves valid bash, and the arms bring their own newlines.
  script = text::replace_all(std::move(script), "@CHILD_CASES@", tables.child_cases);
  script = text::replace_all(std::move(script), "@LEVEL_CASES@", tables.level_cases);
  script = text::replace_all(std::move(script), "@PATH_CASES@", tables.path_cases);
  script = text::replace_all(std::move(script), "@OFFER_CASES@", tables.offer_cases);
  // The quoted name is for the complete command, where the shell reads it as a word; the plain one
  // below only goes into the heading comment of the script.
  script = text::replace_all(std::move(script), "@QNAME@", shell_quote(root.Name));
  script = text::replace_all(std::move(script), "@OPTIONS@", kOptions);
  script = text::replace_all(std::move(script), "@NAME@", root.Name);
  script = text::replace_all(std::move(script), "@P@", tables.prefix);
  return script;
}

}  // namespace vl::cmdline

namespace vl::cmdline {
namespace {

// Appended to the bash script in the installed file. @P@ is the prefix of
// the script's function names, @ENTRY@ the program's entry word; the two
// case patterns hold the looked-up flags.
constexpr std::string_view kBashHook = R"SCRIPT(
# Values that only the program can look up (ids from the service) are asked
# of the program itself, with the words typed so far; every other word is
# left to the function above.

# Sets @P@_joined to the words up to the cursor as they were typed: bash
# splits words at the characters of COMP_WORDBREAKS too ('=', ':'), which
# are joined again where no blank stood between them.
@P@_join_words() {
    local line i word
    @P@_joined=()
    if [[ -z ${COMP_LINE-} ]]; then
        @P@_joined=("${COMP_WORDS[@]:1:COMP_CWORD}")
        return
    fi
    line=${COMP_LINE:0:COMP_POINT}
    line=${line#*"${COMP_WORDS[0]}"}
    for ((i = 1; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((i == 1)) || [[ $line == [[:space:]]* ]]; then
            @P@_joined+=("$word")
        else
            @P@_joined[${#@P@_joined[@]} - 1]+=$word
        fi
        line=${line#"${line%%[![:space:]]*}"}
        line=${line#"$word"}
    done
}

# Succeeds when the word $1, after the word $2, may be the value of a flag
# whose values the program looks up.
@P@_looks_up() {
    case $1 in
    @JOINED_PATTERNS@) return 0 ;;
    esac
    case $2 in
    @FLAG_PATTERNS@) return 0 ;;
    esac
    return 1
}

@P@_complete_looked_up() {
    local cur=${COMP_WORDS[COMP_CWORD]} last before='' prefix line answer
    local -a @P@_joined lines
    @P@_join_words
    last=${@P@_joined[${#@P@_joined[@]} - 1]}
    ((${#@P@_joined[@]} > 1)) && before=${@P@_joined[${#@P@_joined[@]} - 2]}
    if ! @P@_looks_up "$last" "$before"; then
        @P@_complete "$@"
        return
    fi
    answer=$("${COMP_WORDS[0]}" @ENTRY@ "${@P@_joined[@]}" 2>/dev/null </dev/null)
    mapfile -t lines <<<"$answer"
    if [[ ${lines[0]} != found ]]; then
        @P@_complete "$@"
        return
    fi
    COMPREPLY=()
    # bash replaces the part of the word after its last break character;
    # a word of break characters alone is followed by what is completed.
    prefix=$last
    [[ -n $cur && -z ${cur//[=:]/} ]] || prefix=${last%"$cur"}
    for line in "${lines[@]:1}"; do
        line=${line%%$'\t'*}
        [[ -n $line && $line == "$prefix"* ]] && COMPREPLY+=("${line#"$prefix"}")
    done
    # Nothing found: no file names either.
    ((${#COMPREPLY[@]})) || compopt +o default 2>/dev/null
    return 0
}

complete @OPTIONS@ -F @P@_complete_looked_up @QNAME@
)SCRIPT";

// The zsh side of the function file, after the bash script.
constexpr std::string_view kZshFront = R"SCRIPT(
# Offers what the program answers for the word at the cursor, each offer
# with its help beside it; ids that the service lists are offered with
# their names whether the word is the start of the id or a part of the name.
@P@_zsh() {
    local answer line value description
    local -a lines offers open
    answer=$(command "${words[1]}" @ENTRY@ "${(@Q)words[2,CURRENT-1]}" "${(Q)PREFIX}" 2>/dev/null </dev/null)
    lines=("${(@f)answer}")
    case ${lines[1]} in
    files)
        [[ $PREFIX == --*=* ]] && compset -P '*='
        _files
        return
        ;;
    words | found) ;;
    *)
        # No answer from the program: the bash script completes.
        _bash_complete @OPTIONS@ -F @P@_complete
        return
        ;;
    esac
    for line in "${(@)lines[2,-1]}"; do
        value=${line%%$'\t'*}
        description=${line#*$'\t'}
        [[ -n $value ]] || continue
        value=${value//:/\\:}
        [[ -n $description ]] && value+=:$description
        # A value ending in '_' is the start of one: no space after it.
        if [[ ${line%%$'\t'*} == *_ ]]; then open+=("$value"); else offers+=("$value"); fi
    done
    local -a matching=()
    # A part of a name is no start of the id: the ids are not matched again.
    [[ ${lines[1]} == found ]] && matching=(-U)
    ((${#offers[@]})) && _describe -t values value offers "${matching[@]}"
    ((${#open[@]})) && _describe -t values value open -S '' "${matching[@]}"
    return 0
}

compdef @P@_zsh @QNAME@
# This first call was made before the function was registered.
@P@_zsh "$@"
)SCRIPT";

// In fish, set passes on the status of the command inside it, so a program that fails ends the
// function without offers. The lines after the first go out unchanged, and fish shows what follows
// a tab as the description. For files, a token such as --out=no loses its head --out= before paths
// are looked up and gets it back on each result, because fish replaces the whole token. The -f
// keeps fish from adding file names of its own.
constexpr std::string_view kFish = R"SCRIPT(# fish completion for @NAME@: the program completes the line itself,
# command words, flags and values with their help beside them, and ids that
# the service lists with their names.

# Prints the program's answer for the token at the cursor.
function @P@_fish
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l answer (command $tokens[1] @ENTRY@ $tokens[2..-1] $current 2>/dev/null </dev/null)
    or return
    switch "$answer[1]"
        case files
            # A file named in the same word as its flag: --flag=path.
            set -l head (string match -r -- '^--[^=]*=' $current)
            for path in (__fish_complete_path (string replace -r -- '^--[^=]*=' '' $current))
                printf '%s\n' "$head$path"
            end
        case words found
            printf '%s\n' $answer[2..-1]
    end
end

complete -c @QNAME@ -f -a '(@P@_fish)'
)SCRIPT";

// Joins the flags as alternatives of one bash case arm. The suffix stays outside the quotes so
// that its star remains a wildcard: the flag region with the suffix =* gives '--region'=*, which
// matches --region=eu.
std::string case_patterns(const std::vector<std::string>& flags, const std::string& suffix) {
  std::string out;
  for (const auto& flag : flags) out += (out.empty() ? "" : " | ") + shell_quote("--" + flag) + suffix;
  // A case arm cannot do without a pattern, so an empty list becomes '', the pattern of an empty
  // word.
  return out.empty() ? "''" : out;
}

// Serves the bash hook, the zsh front and the fish script, none of which holds every marker. The
// prefix comes from the same function as in gen_bash_completion, so that a call to @P@_complete
// reaches the function defined there.
std::string fill(std::string_view text, const Command& root, const ProgramEntry& entry) {
  std::string out(text);
  // The joined form is tested against the word at the cursor, as in --region=eu, and the bare form
  // below against the word before it, as in --region eu.
  out = text::replace_all(std::move(out), "@JOINED_PATTERNS@", case_patterns(entry.looked_up_flags, "=*"));
  out = text::replace_all(std::move(out), "@FLAG_PATTERNS@", case_patterns(entry.looked_up_flags, ""));
  // The scripts pass this word to the program as its first argument, ahead of the words typed, so
  // it is quoted to stay one argument.
  out = text::replace_all(std::move(out), "@ENTRY@", shell_quote(entry.word));
  out = text::replace_all(std::move(out), "@QNAME@", shell_quote(root.Name));
  out = text::replace_all(std::move(out), "@OPTIONS@", kOptions);
  out = text::replace_all(std::move(out), "@NAME@", root.Name);
  return text::replace_all(std::move(out), "@P@", function_prefix(root.Name));
}

}  // namespace

// The text has to come after that of gen_bash_completion in the same shell. It calls that script's
// _complete for words it does not look up, and when the program's answer does not start with
// found. Its own complete command runs later and so replaces the registration made there.
std::string gen_bash_lookup_hook(const Command& root, const ProgramEntry& entry) {
  return fill(kBashHook, root, entry);
}

// zsh looks for #compdef on the first line of a completion file, so nothing may go before it.
// bashcompinit has to run ahead of the bash script, as it defines the complete command which that
// script ends with. The front comes last: its compdef takes over from that registration, and its
// final line calls the new function at once, which may need the bash functions above it.
std::string gen_zsh_completion(const Command& root, const ProgramEntry& entry) {
  return "#compdef " + root.Name + "\n" + "# zsh completion for " + root.Name +
         ": the program completes the line itself; when it gives\n"
         "# no answer, the bash completion script does, run by zsh's support for\n"
         "# bash completion functions.\n"
         "autoload -U +X bashcompinit && bashcompinit\n\n" +
         gen_bash_completion(root) + fill(kZshFront, root, entry);
}

// No bash script goes in here, so without an answer from the program fish offers nothing.
std::string gen_fish_completion(const Command& root, const ProgramEntry& entry) { return fill(kFish, root, entry); }

}  // namespace vl::cmdline
