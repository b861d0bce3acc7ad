#pragma once
// Handler wrappers of the hand-written commands: turn a handler into a
// command's run function, supplying the GraphQL variables every command of a
// kind needs (the customer id, or the first page of a paged list). The thin
// commands get theirs from their row in the command table.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cli/command_spec.hpp"
#include "cli/service.hpp"
#include "gqlapi/query.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"

namespace vl::cli {

// The input of paged list requests.
struct BatchInput {
  std::string CustomerID;
  int64_t Limit = 0;
  std::optional<std::string> ContinuationToken;
  static const json::RecordDesc& describe();
};

// The page size of paged list requests.
inline constexpr int64_t kBatchLimit = 1000;

cmdline::RunFn WrapHandler(cli::Service& svc, Handler handler);
cmdline::RunFn WrapHandlerWithArgs(cli::Service& svc, Handler handler);

// Defines a required local string flag and returns its value reference.
const std::string* AddRequiredFlag(cmdline::Command& cmd, const std::string& flag, const std::string& description);

}  // namespace vl::cli
