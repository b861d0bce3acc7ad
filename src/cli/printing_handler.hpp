#pragma once
// The printing handler of the hand-written commands that run one operation
// and print its result, and the initial results every printed command
// starts from.

#include <string>
#include <vector>

#include "cli/wrappers.hpp"
#include "gqlapi/query.hpp"
#include "gqlapi/sink.hpp"

namespace vl::cli {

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
Handler printing_handler(cli::Service& svc, Op operation) {
  return [&svc, operation](gqlapi::Vars vars) -> vl::Status {
    Result result = InitialResult<Result>::make();
    return svc.API->Run(operation, &vars, gqlapi::PrintSink(json::ref(result), svc.Output));
  };
}

}  // namespace vl::cli
