#pragma once
// The command surface as one table: every command of the tree, under the
// group it hangs from, in the order in which it is attached (which is the
// order of help listings, completion and manual pages). A thin command
// (flags to variables, one operation, the result printed as indented JSON)
// is a row that BuildCommand makes; the few commands that differ name
// their hand-written maker.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_spec.hpp"
#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd {

// Where a command's variables come from.
enum class Input : uint8_t {
  Group,    // a group: no operation, asks for a subcommand
  Hand,     // made by the row's hand-written maker
  None,     // no flag
  ID,       // a required --id, sent as `id`
  EventID,  // a required --id, sent as `event_id`
  File,     // a required --file whose JSON value is sent as `input`
  Flags,    // the row's required flags, each text sent as its variable
};

// What a thin command does with the configured customer id.
enum class CustomerRule : uint8_t {
  Required,  // a run without one fails with NoCustomerErr; sent as `customer_id`
  Sent,      // sent as `customer_id` (or added to the input file's object) as it is, even empty
  Omitted,   // neither sent nor added
};

// One flag of a Flags row: required, empty by default, its text sent as
// the "String!" variable `var`.
struct FlagRow {
  std::string_view flag;
  std::string_view usage;
  std::string_view var;
};

struct InputRow {
  Input kind = Input::None;
  std::string_view usage;          // ID, EventID, File: the flag's usage text
  std::string_view type;           // File: the GraphQL type of `input`
  std::span<const FlagRow> flags;  // Flags
};

struct OperationRow {
  bool mutation = false;
  std::string_view name;
};

using MakeFn = std::unique_ptr<cmdline::Command> (*)(cli::Service& svc);
using ResultFn = cli::ResultHolder (*)();
using HandlerFn = cli::Handler (*)(cli::Service& svc, const std::string& operation);

struct CommandRow {
  std::string_view parent;  // the group's name; empty for the root
  std::string_view name;
  std::string_view short_help;
  InputRow input;
  OperationRow operation;
  ResultFn result = nullptr;  // the fresh value the answer is decoded into and printed from
  CustomerRule customer = CustomerRule::Required;
  std::string_view long_help;
  HandlerFn handler = nullptr;  // instead of printing `result`: runs `operation` its own way
  MakeFn make = nullptr;        // Hand rows
};

// Every command of the tree, in order of attachment.
std::span<const CommandRow> command_table();

// The command of one row, not yet attached.
std::unique_ptr<cmdline::Command> make_command(cli::Service& svc, const CommandRow& row);

// Attaches every top-level row's command, each built with its group's
// members (in table order) only when a run first needs it.
void attach_commands(cmdline::Command& root, cli::Service& svc);

}  // namespace vl::cmd
