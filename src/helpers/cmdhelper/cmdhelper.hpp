#pragma once
// Handler wrappers: turn a handler into a command's run function, supplying
// the GraphQL variables every command of a kind needs (customer id, object
// id, JSON input file, first page of a paged list).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cli/service.hpp"
#include "gqlapi/vars.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/record.hpp"

namespace vl::cmdhelper {

// Receives the variables of one run and does the command's work.
using Handler = std::function<vl::Status(gqlapi::Vars vars)>;

// The input of paged list requests.
struct BatchInput {
  std::string CustomerID;
  int64_t Limit = 0;
  std::optional<std::string> ContinuationToken;
  static const json::RecordDesc& describe();
};

// The page size of paged list requests.
inline constexpr int64_t kBatchLimit = 1000;

// The error for a missing customer id; names the configure command.
const vl::Error& NoCustomerErr();

cmdline::RunFn WrapHandler(cli::Service& svc, Handler handler);
cmdline::RunFn WrapHandlerWithID(cli::Service& svc, const std::string* idPtr, Handler handler);
cmdline::RunFn WrapHandlerWithInput(cli::Service& svc, std::string inputType, const std::string* filenamePtr,
                                    Handler handler);
cmdline::RunFn WrapHandlerWithArgs(cli::Service& svc, Handler handler);

// Defines a required local string flag and returns its value reference.
const std::string* AddRequiredFlag(cmdline::Command& cmd, const std::string& flag, const std::string& description);

}  // namespace vl::cmdhelper
