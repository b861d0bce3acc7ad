#include "cmd/customer/customer.hpp"

#include "cli/command.hpp"
#include "cmd/customer/records.hpp"
#include "customers/customers.hpp"
#include "helpers/cmdhelper/commands.hpp"
#include "helpers/cmdhelper/group.hpp"
#include "helpers/jsonhelper/prettyprint.hpp"

namespace vl::cmd::customer {
namespace {

using cli::CommandSpec;
using cli::Option;
using cli::ResultHolder;

// A fresh result as every command starts with: a zero record or false.
template <class T>
ResultHolder fresh() {
  return ResultHolder::Of(cmdhelper::InitialResult<T>::make());
}

std::unique_ptr<cmdline::Command> cmdOnboard(cli::Service& svc) {
  // The file's JSON goes out unchanged: onboarding creates the customer, so
  // there is no customer id to add.
  CommandSpec spec{
      .Name = "onboard",
      .DescShort = "Onboard a new customer",
      .Operation = std::make_shared<gqlapi::Mutation>("onboardCustomer"),
      .Result = fresh<customerOnboarding>(),
      .Out = &svc.Output,
      .FileOption = std::make_shared<Option>(Option{
          .Flag = "file",
          .Usage = "A JSON file containing customer data",
          .VarName = "input",
          .VarType = "OnboardCustomerInput!",
      }),
      .IgnoreImplicitCustomerID = true,
  };
  return cli::BuildCommand(svc, std::move(spec));
}

std::unique_ptr<cmdline::Command> cmdGenerateKey(cli::Service& svc) {
  CommandSpec spec{
      .Name = "generate-installer-key",
      .DescShort = "Generate a new installer key for the customer",
      .DescLong =
          "Generate a new installer key for the customer.\n"
          "The new key secret is accessible only once after creation.\n"
          "If a secret is lost or compromised, the key needs to be deleted and a new one should be "
          "generated in its place.\n"
          "Installer keys can be deleted later by their IDs.\n\n"
          "There is a hard limit of 3 installer keys per customer.",
      .Operation = std::make_shared<gqlapi::Mutation>("generateInstallerKey"),
      .Result = fresh<installerKey>(),
      .Out = &svc.Output,
  };
  return cli::BuildCommand(svc, std::move(spec));
}

std::unique_ptr<cmdline::Command> cmdDeleteKey(cli::Service& svc) {
  CommandSpec spec{
      .Name = "delete-installer-key",
      .DescShort = "Delete an installer key by its ID",
      .Operation = std::make_shared<gqlapi::Mutation>("deleteInstallerKey"),
      .Result = fresh<bool>(),
      .Out = &svc.Output,
      .Options = {std::make_shared<Option>(Option{
          .Flag = "key-id",
          .Usage = "Installer key ID",
          .VarName = "key_id",
          .VarType = "String!",
      })},
  };
  return cli::BuildCommand(svc, std::move(spec));
}

std::unique_ptr<cmdline::Command> cmdCheck(cli::Service& svc) {
  CommandSpec spec{
      .Name = "check-onboarding",
      .DescShort = "Check the customer's onboarding process status",
      .DescLong =
          "Check the customer's onboarding process status.\n"
          "The possible statuses are:\n- COMPLETE\n- FAILED\n- WAITING\n- PARTIAL",
      .Operation = std::make_shared<gqlapi::Query>("checkCustomerOnboarding"),
      .Result = fresh<customerOnboarding>(),
      .Out = &svc.Output,
  };
  return cli::BuildCommand(svc, std::move(spec));
}

std::unique_ptr<cmdline::Command> cmdListKeys(cli::Service& svc) {
  // The list starts absent, so a null answer prints null and an empty one [].
  CommandSpec spec{
      .Name = "list-installer-keys",
      .DescShort = "Get a list of all registered installer keys for the customer",
      .DescLong =
          "Get a list of all registered installer keys for the customer.\n"
          "Please note that the secrets are not shown in the result of this action. Only the IDs of the "
          "keys are provided.",
      .Operation = std::make_shared<gqlapi::Query>("listInstallerKeys"),
      .Result = ResultHolder::Of(json::List<installerKeyMetadata>{}),
      .Out = &svc.Output,
  };
  return cli::BuildCommand(svc, std::move(spec));
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdCustomer(cli::Service& svc) {
  auto group = cmdhelper::CreateBasicCommand("customer", "Commands related to customer on-boarding process");
  group->AddCommand(cmdOnboard(svc));
  group->AddCommand(cmdGenerateKey(svc));
  group->AddCommand(cmdDeleteKey(svc));
  group->AddCommand(cmdCheck(svc));
  group->AddCommand(cmdListKeys(svc));
  return group;
}

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("customers", "List all available customers");
  cmd->Run = [&svc](cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    auto list = customers::Fetch(svc);
    if (!list) return fail(list.error());
    // A failed write is reported, as for every other command: an operator
    // must not read success from a run that printed nothing.
    return jsonhelper::PrettyPrint(*list, svc.Output);
  };
  return cmd;
}

}  // namespace vl::cmd::customer
