#pragma once
// The hidden entry point of the completion scripts: the program's first
// argument kEntryWord, then the words typed so far, the last one the word
// at the cursor. It is no command of the tree, so no help, listing or
// manual page shows it. Its answer on standard output is what
// cmdline::format_line_completion writes.

#include "platform/cmdline/completion.hpp"

namespace vl::cmd::complete {

inline constexpr const char* kEntryWord = "__complete";

// Whether the program's arguments ask for the entry point.
bool asks_to_complete(int argc, char** argv);

// Answers for the words after the entry word. Never a prompt, a browser
// login or a word on standard error or the terminal (both are the null
// device for the run); any failure answers less. Returns the exit status,
// always 0.
int Execute(int argc, char** argv);

// How the completion scripts ask the program.
cmdline::ProgramEntry program_entry();

}  // namespace vl::cmd::complete
