#include "cmd/updatelog/updatelog.hpp"

#include "gqlapi/operation.hpp"
#include "graphql/answer.hpp"
#include "helpers/cmdhelper/cmdhelper.hpp"
#include "helpers/cmdhelper/commands.hpp"

namespace vl::cmd::updatelog {
namespace {

const gqlapi::Query querySingle("updateLog");
const gqlapi::Query queryWithPartials("updateLogsWithPartials");
const gqlapi::Query querySingleOutput("updateLogOutput");
const gqlapi::Query queryWithPartialsOutput("updateLogOutputWithPartials");

}  // namespace

const json::RecordDesc& updateLog::describe() {
  using json::field;
  using json::OmitEmpty;
  using L = updateLog;
  static const json::RecordDesc desc =
      json::record<L>("updateLog", {
                                       field<&L::MachineID>("machine_id"),
                                       field<&L::Timestamp>("timestamp"),
                                       field<&L::Date>("date"),
                                       field<&L::CommandID>("command_id"),
                                       field<&L::Status>("status"),
                                       field<&L::EventID>("event_id"),
                                       field<&L::PartialExecutionID>("partial_execution_id", OmitEmpty),
                                       field<&L::Phase>("phase", OmitEmpty),
                                       field<&L::CreatedAt>("created_at", OmitEmpty),
                                       field<&L::UpdatedAt>("updated_at", OmitEmpty),
                                       field<&L::StartTime>("start_time", OmitEmpty),
                                       field<&L::EndTime>("end_time", OmitEmpty),
                                   });
  return desc;
}

const json::RecordDesc& outputResp::describe() {
  static const json::RecordDesc desc =
      json::record<outputResp>("outputResp", {json::field<&outputResp::Output>("output")});
  return desc;
}

namespace {

// Takes the answer's {"output": …} straight from its text when it is in the
// plain form, so a log of hundreds of megabytes is not also parsed into a
// document first. Any other form is declined and read the usual way.
class OutputStreamer final : public graphql::DataStreamer {
 public:
  explicit OutputStreamer(outputResp& resp) : resp_(resp) {}

  bool take(json::Scanner& data, std::string_view /*answer*/) override {
    if (data.consume_text("null")) return true;
    if (!data.consume('{')) return false;
    if (data.consume('}')) return true;
    const json::StringToken key = data.string_token();
    if (key.text.empty() || key.content() != "output" || !data.consume(':')) return false;
    if (!data.consume_text("null") && !takeText(data)) return false;
    return data.consume('}');
  }
  void drop() override { resp_.Output.clear(); }

 private:
  bool takeText(json::Scanner& data) {
    const json::StringToken value = data.string_token();
    if (value.text.empty()) return false;
    std::string scratch;
    // Decoding escapes never lengthens the text; sized once, the log is not
    // copied again and again while it grows.
    if (!value.plain) scratch.reserve(value.text.size());
    std::string_view text;
    if (!json::decode_string(value, scratch, text)) return false;
    if (text.data() == scratch.data()) {
      resp_.Output = std::move(scratch);
    } else {
      resp_.Output.assign(text);
    }
    return true;
  }

  outputResp& resp_;
};

}  // namespace

vl::Status getOutput(cli::Service& svc, const gqlapi::Vars& vars, bool withPartials) {
  outputResp resp;
  OutputStreamer streamer(resp);
  VL_TRY(svc.API->Run(withPartials ? queryWithPartialsOutput : querySingleOutput, &vars, json::ref(resp), nullptr,
                      &streamer));
  // Written as it stands and then the newline, so a log of hundreds of
  // megabytes is not copied once more to append one byte.
  VL_TRY(svc.Output.write(resp.Output));
  return svc.Output.write("\n");
}

namespace {

struct Choice {
  const std::string* event;
  const std::string* machine;
  const bool* output;
  const bool* withPartials;
};

vl::Status getUpdateLog(cli::Service& svc, gqlapi::Vars vars, const Choice& choice) {
  vars.Set("machine_id", "String!", std::string_view(*choice.machine));
  vars.Set("event_id", "String!", std::string_view(*choice.event));
  if (*choice.output) return getOutput(svc, vars, *choice.withPartials);
  if (*choice.withPartials) {
    return cmdhelper::printingHandler<json::List<updateLog>>(svc, queryWithPartials)(std::move(vars));
  }
  return cmdhelper::printingHandler<updateLog>(svc, querySingle)(std::move(vars));
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("update_log", "Get an update log for event and machine");
  Choice choice;
  choice.event = cmdhelper::AddRequiredFlag(*cmd, "event", "Event ID");
  choice.machine = cmdhelper::AddRequiredFlag(*cmd, "machine", "Machine ID");
  choice.output = cmd->Flags().Bool("output", false, "Return raw update log output");
  choice.withPartials = cmd->Flags().Bool("with-partials", false, "Return update log for partial patchings");
  cmd->Run = cmdhelper::WrapHandler(
      svc, [&svc, choice](gqlapi::Vars vars) { return getUpdateLog(svc, std::move(vars), choice); });
  return cmd;
}

}  // namespace vl::cmd::updatelog
