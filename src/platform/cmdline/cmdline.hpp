#pragma once
// The command framework in one include: commands, flags, dispatch and the
// bash completion script.

#include "platform/cmdline/command.hpp"     // IWYU pragma: export
#include "platform/cmdline/completion.hpp"  // IWYU pragma: export
#include "platform/cmdline/execute.hpp"     // IWYU pragma: export
#include "platform/cmdline/flag.hpp"        // IWYU pragma: export
#include "platform/cmdline/flag_value.hpp"  // IWYU pragma: export
