#pragma once
// Commands built from a declaration: name, help texts, one operation, the
// result record, and the flags that become GraphQL variables (or one JSON
// input file). No hand-written run function. Also the group commands that
// hold them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/service.hpp"
#include "gqlapi/query.hpp"
#include "platform/base/output.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"

namespace vl::cli {

// Receives the variables of one run and does the command's work.
using Handler = std::function<vl::Status(gqlapi::Vars vars)>;

// The error for a missing customer id; names the configure command.
const vl::Error& NoCustomerErr();

// One flag and the variable that receives its text (or, as a file option,
// the file's JSON value).
struct Option {
  std::string Flag;
  std::string Default;
  std::string Usage;
  std::string VarName;
  std::string VarType;    // GraphQL type text, e.g. "String!"
  bool Optional = false;  // false: the flag is required
  // The flag's value, set by addOption; an Option therefore belongs to
  // exactly one command.
  const std::string* val = nullptr;
};

// The value an answer is decoded into and printed from. Every run decodes
// into a fresh copy of the initial value, so a null answer prints that
// value as it was given (a zero record, false, [] or an absent list: null).
class ResultHolder {
 public:
  using Use = std::function<vl::Status(json::Ref)>;

  // A generic JSON value: the answer is printed as it came.
  ResultHolder();

  template <class T>
  static ResultHolder of(T initial) {
    ResultHolder holder;
    holder.with_ = [initial = std::move(initial)](const Use& use) {
      T value = initial;
      return use(json::ref(value));
    };
    return holder;
  }

  // Calls `use` with a fresh copy of the initial value.
  vl::Status with(const Use& use) const { return with_(use); }

 private:
  std::function<vl::Status(const Use&)> with_;
};

struct CommandSpec {
  std::string Name;
  std::string DescShort;
  std::string DescLong;
  std::shared_ptr<const gqlapi::Operation> Operation;
  ResultHolder Result;
  vl::Output* Out = nullptr;                     // where the result is printed; nothing when absent
  std::vector<std::shared_ptr<Option>> Options;  // ignored when FileOption is set
  std::shared_ptr<Option> FileOption;
  // When false, the configured customer id is sent as `customer_id` (or
  // added to the input file's object) without being checked.
  bool IgnoreImplicitCustomerID = false;
  // When true, a run without a configured customer id fails with
  // NoCustomerErr before it reads a flag or a file, and sends nothing.
  bool require_customer_id = false;
  // When set, the command's work instead of running Operation into Result:
  // for the commands that reshape the answer before they print it.
  Handler handler;
};

// Makes the declared command. The declaration is copied; its Options are
// shared and receive their flag values.
std::unique_ptr<cmdline::Command> BuildCommand(Service& svc, CommandSpec spec);

// Defines the string flag of `opt` on `cmd`, required unless optional.
void addOption(cmdline::Command& cmd, Option& opt);

// Group commands: a name and a short help text, and a run function that asks
// for a subcommand.
std::unique_ptr<cmdline::Command> CreateBasicCommand(const std::string& name, const std::string& description);

}  // namespace vl::cli
