// Which flags of the real tree take ids that the service lists, and how
// typed text matches them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/complete/id_source.hpp"
#include "cmd/root/root.hpp"
#include "platform/cmdline/manpage.hpp"

namespace vl::cmd::complete {
namespace {
// Named, so that the other tests of a unity batch meet none of these.
namespace id_source {

struct Built {
  vl::StringOutput output;
  root::Tree tree;
};

std::unique_ptr<Built> build() {
  auto built = std::make_unique<Built>();
  built->tree = root::createRootCmd(built->output, "/home/op");
  return built;
}

std::optional<IdQuestion> question(const cmdline::Command& cmd, const std::string& flag,
                                   std::vector<cmdline::GivenFlag> given = {}) {
  const cmdline::Flag* f = cmd.lookup_flag(flag);
  if (f == nullptr) return std::nullopt;
  return question_for(cmdline::ValueQuery{cmd, *f, "", std::move(given)});
}

// Every command that takes an id by --id, and every command's
// --customer-id, is completed from the service: a command renamed or added
// without its kind of id shows here.
TEST(IdSource, EveryIdFlagOfTheTreeHasItsKind) {
  auto built = build();
  int with_id = 0;
  for (const cmdline::Command* cmd : cmdline::all_commands(*built->tree.root)) {
    const auto customers = question(*cmd, "customer-id");
    ASSERT_TRUE(customers.has_value()) << cmd->command_path();
    EXPECT_EQ(customers->kind, IdKind::Customers) << cmd->command_path();
    if (cmd->flags().lookup("id") == nullptr) continue;
    ++with_id;
    EXPECT_TRUE(question(*cmd, "id").has_value()) << cmd->command_path();
  }
  EXPECT_EQ(with_id, 17);
}

TEST(IdSource, HookOutputAndUpdateLogFlagsDependOnTheEventGiven) {
  auto built = build();
  cmdline::Command* get = built->tree.root->find_child("get");
  ASSERT_NE(get, nullptr);
  for (const char* name : {"hook_output", "update_log"}) {
    const cmdline::Command* cmd = get->find_child(name);
    ASSERT_NE(cmd, nullptr) << name;
    EXPECT_EQ(question(*cmd, "event")->kind, IdKind::Events) << name;
    EXPECT_EQ(question(*cmd, "machine")->kind, IdKind::Machines) << name;
    cmdline::Flag* event = cmd->lookup_flag("event");
    const auto machines = question(*cmd, "machine", {{event, "ev-1"}});
    ASSERT_TRUE(machines.has_value()) << name;
    EXPECT_EQ(machines->kind, IdKind::EventMachines) << name;
    EXPECT_EQ(machines->event_id, "ev-1") << name;
  }
  const cmdline::Command* hooks = get->find_child("hook_output");
  // Without an event, the hook names are the forms the flag knows itself.
  EXPECT_FALSE(question(*hooks, "name").has_value());
  const auto named =
      question(*hooks, "name", {{hooks->lookup_flag("event"), "ev-2"}, {hooks->lookup_flag("machine"), "m-1"}});
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->kind, IdKind::EventHooks);
  EXPECT_EQ(named->machine_id, "m-1");
  // Other flags are left alone.
  const cmdline::Command* apikey = built->tree.root->find_child("create")->find_child("apikey");
  EXPECT_FALSE(question(*apikey, "name").has_value());
  EXPECT_FALSE(question(*get->find_child("machine"), "config").has_value());
}

TEST(IdSource, MatchesTheStartOfTheIdOrAnyPartOfTheName) {
  const std::vector<cmdline::Candidate> ids = {
      {"m-2", "Web Server"}, {"m-1", "db"}, {"M-10", "Äpfel"}, {"m-1", "db again"}, {"x", ""}};
  struct Case {
    std::string typed;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"", {"M-10", "m-1", "m-2", "x"}},
      {"m-1", {"M-10", "m-1"}},
      {"WEB", {"m-2"}},
      {"server", {"m-2"}},
      {"äPF", {"M-10"}},
      {"-1", {}},
      {"db", {"m-1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> values;
    for (const auto& m : matching(ids, c.typed)) values.push_back(m.value);
    EXPECT_EQ(values, c.values) << c.typed;
  }
}

TEST(IdSource, TheLookedUpFlagsAreThoseOfTheKinds) {
  EXPECT_EQ(looked_up_flags(), (std::vector<std::string>{"customer-id", "id", "event", "machine", "name", "key-id"}));
}

}  // namespace id_source
}  // namespace
}  // namespace vl::cmd::complete
