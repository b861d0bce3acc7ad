#pragma once
// Makers of the thin commands that run one operation and print its result:
// an id flag, an input file, or just the customer id.

#include <memory>
#include <string>
#include <vector>

#include "gqlapi/operation.hpp"
#include "helpers/cmdhelper/cmdhelper.hpp"

namespace vl::cmdhelper {

// Result holders start empty so a null answer prints the initial value:
// a zero record, [] for a list, false for a boolean.
template <class T>
struct InitialResult {
  static T make() { return T{}; }
};
template <class T>
struct InitialResult<json::List<T>> {
  static json::List<T> make() { return std::vector<T>{}; }
};

// Runs `operation` with the run's variables and prints a fresh `Result`.
template <class Result, class Op>
Handler printingHandler(cli::Service& svc, Op operation) {
  return [&svc, operation](gqlapi::Vars vars) -> vl::Status {
    Result result = InitialResult<Result>::make();
    return svc.API->Run(operation, &vars, result, &svc.Output);
  };
}

// A command with a required `--id` flag, sending `customer_id` and `id`.
template <class Result, class Op>
std::unique_ptr<cmdline::Command> IDCommand(cli::Service& svc, const std::string& name, const std::string& shortHelp,
                                            const std::string& idUsage, Op operation) {
  auto cmd = std::make_unique<cmdline::Command>(name, shortHelp);
  const std::string* id = AddRequiredFlag(*cmd, "id", idUsage);
  cmd->Run = WrapHandlerWithID(svc, id, printingHandler<Result>(svc, std::move(operation)));
  return cmd;
}

// A command with a required `--file` flag, sending the file's JSON as `input`.
template <class Result, class Op>
std::unique_ptr<cmdline::Command> InputCommand(cli::Service& svc, const std::string& name, const std::string& shortHelp,
                                               const std::string& fileUsage, const std::string& inputType,
                                               Op operation) {
  auto cmd = std::make_unique<cmdline::Command>(name, shortHelp);
  const std::string* file = AddRequiredFlag(*cmd, "file", fileUsage);
  cmd->Flags().Lookup("file")->Completion = cmdline::ValueCompletion::File();
  cmd->Run = WrapHandlerWithInput(svc, inputType, file, printingHandler<Result>(svc, std::move(operation)));
  return cmd;
}

// A command without flags, sending `customer_id`.
template <class Result, class Op>
std::unique_ptr<cmdline::Command> CustomerCommand(cli::Service& svc, const std::string& name,
                                                  const std::string& shortHelp, Op operation) {
  auto cmd = std::make_unique<cmdline::Command>(name, shortHelp);
  cmd->Run = WrapHandler(svc, printingHandler<Result>(svc, std::move(operation)));
  return cmd;
}

}  // namespace vl::cmdhelper
