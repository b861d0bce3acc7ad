#pragma once
// `get update_log`: the update log of one machine in one event, as a record
// or as its raw text, for the event's main patching or with its partial
// patchings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/service.hpp"
#include "gqlapi/query.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"

namespace vl::cmd::updatelog {

// One update log record, printed as it is.
struct updateLog {
  std::string MachineID;
  int64_t Timestamp = 0;
  std::string Date;
  std::string CommandID;
  std::optional<std::string> Status;
  std::string EventID;
  std::optional<std::string> PartialExecutionID;
  std::optional<std::string> Phase;
  std::string CreatedAt;
  std::string UpdatedAt;
  std::optional<json::Timestamp> StartTime;
  std::optional<json::Timestamp> EndTime;

  static const json::RecordDesc& describe();
};

// The answer of the raw-output queries.
struct outputResp {
  std::string Output;

  static const json::RecordDesc& describe();
};

// Runs the raw-output query (with partials or not) and writes its text
// unquoted and a newline to the service's output, once the answer is whole.
vl::Status getOutput(cli::Service& svc, const gqlapi::Vars& vars, bool with_partials);

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc);

}  // namespace vl::cmd::updatelog
