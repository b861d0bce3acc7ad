// The command table against the tree the program builds from it: every row's
// command at its path with its flags and required marks, nothing in the
// tree that no row names, and every thin row run against the scripted
// service with the variables and the customer-id rule its row declares.

#include "cmd/commands.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmd/root/root.hpp"
#include "platform/cmdline/manpage.hpp"
#include "support/fake_graphql_server.hpp"
#include "support/temp_dir.hpp"

namespace vl::cmd {
namespace {

using testing::Reply;

// Takes command_table() row by row and holds each row against the tree from createRootCmd, first
// by comparing declarations and then by running the command. expected_flags turns a row's input
// kind into the flags it should have: one test compares them with the real flags, the other gives
// each a value and predicts the variables sent. Runs within a test share one tree, one output
// buffer and one server, so the buffer is cleared for each run and requests are counted from a
// mark taken just before it.
std::string row_path(const CommandRow& row) {
  return row.parent.empty() ? std::string(row.name) : std::string(row.parent) + " " + std::string(row.name);
}

// Decides which rows are run against the server. Group and Hand rows are only looked up in the
// tree.
bool is_thin(const CommandRow& row) { return row.input.kind != Input::Group && row.input.kind != Input::Hand; }

// Handles paths of at most two names, with an empty parent meaning directly under the root. An
// unknown parent gives null, so the caller can report the path instead of crashing.
const cmdline::Command* find_command(const cmdline::Command& root, const CommandRow& row) {
  const cmdline::Command* parent = &root;
  if (!row.parent.empty()) parent = root.find_child(std::string(row.parent));
  return parent == nullptr ? nullptr : parent->find_child(std::string(row.name));
}

// The flag name and the variable it fills can differ: for an EventID row, --id fills event_id.
struct ExpectedFlag {
  std::string name;
  std::string usage;
  std::string var;
};

// The flags a thin row's input declares, in order.
std::vector<ExpectedFlag> expected_flags(const CommandRow& row) {
  const InputRow& input = row.input;
  switch (input.kind) {
    case Input::ID:
      return {{"id", std::string(input.usage), "id"}};
    case Input::EventID:
      return {{"id", std::string(input.usage), "event_id"}};
    case Input::File:
      return {{"file", std::string(input.usage), "input"}};
    case Input::Flags: {
      std::vector<ExpectedFlag> out;
      for (const FlagRow& flag : input.flags) {
        out.push_back({std::string(flag.flag), std::string(flag.usage), std::string(flag.var)});
      }
      return out;
    }
    // Hand rows also end up here although their commands may have flags, which is why the tree
    // test skips them before comparing flags.
    default:
      return {};
  }
}

class CommandTableTest : public ::testing::Test {
 protected:
  CommandTableTest() : tree_(root::createRootCmd(out_, home_.path().string())) {}

  struct Outcome {
    vl::Status status;
    std::string out;
    std::string err;
  };

  // Runs `row`'s command with every flag given as "X" (a file flag names a
  // file holding {"a":1}) and the customer id `customer_id`.
  Outcome run(const CommandRow& row, const std::string& customer_id) {
    std::vector<std::string> args{"--api-host", server_.url(), "--api-key", "k", "--customer-id", customer_id};
    if (!row.parent.empty()) args.emplace_back(row.parent);
    args.emplace_back(row.name);
    // Every expected flag is given because all of them are required; leaving one out would stop
    // the run before its request.
    for (const ExpectedFlag& flag : expected_flags(row)) {
      args.push_back("--" + flag.name);
      args.push_back(flag.name == "file" ? input_file_ : "X");
    }
    // The tree was built to print into out_, so text from the previous row has to go first.
    out_.clear();
    StringOutput err;
    Outcome outcome;
    outcome.status = cmdline::Execute(*tree_.root, args, out_, err);
    outcome.out = out_.text();
    outcome.err = err.text();
    return outcome;
  }

  testing::TempDir home_;
  StringOutput out_;
  // Has to stay below home_ and out_: members are initialized in declaration order, and the
  // constructor passes both to createRootCmd.
  root::Tree tree_;
  testing::FakeGraphQLServer server_;
  std::string input_file_ = home_.write_file("in.json", R"({"a":1})").string();
};

TEST_F(CommandTableTest, EveryRowsCommandIsInTheTreeWithItsFlags) {
  for (const CommandRow& row : command_table()) {
    const std::string path = row_path(row);
    const cmdline::Command* cmd = find_command(*tree_.root, row);
    ASSERT_NE(cmd, nullptr) << path;
    EXPECT_EQ(cmd->Name, row.name) << path;
    // For these rows only the place and the name are checked, since the flags cannot be derived
    // from the row.
    if (row.input.kind == Input::Hand) continue;
    EXPECT_EQ(cmd->short_help, row.short_help) << path;
    EXPECT_EQ(cmd->long_help, row.long_help) << path;
    EXPECT_TRUE(cmd->runnable()) << path;
    EXPECT_TRUE(cmd->persistent_flags().all().empty()) << path;
    const auto expected = expected_flags(row);
    const auto& flags = cmd->flags().all();
    // Equal sizes are needed before the loop, which uses one index for both lists and so also
    // checks the flags' order.
    ASSERT_EQ(flags.size(), expected.size()) << path;
    for (size_t i = 0; i < flags.size(); ++i) {
      EXPECT_EQ(flags[i]->Name, expected[i].name) << path;
      EXPECT_EQ(flags[i]->Usage, expected[i].usage) << path;
      EXPECT_EQ(flags[i]->def_value, "") << path;
      EXPECT_EQ(flags[i]->shorthand, 0) << path;
      EXPECT_TRUE(flags[i]->required) << path << " --" << flags[i]->Name;
      const bool file = row.input.kind == Input::File;
      // Compares two booleans, so it fails both when a file flag lacks file completion and when
      // another flag has it.
      EXPECT_EQ(flags[i]->completion.kind == cmdline::ValueCompletion::Kind::Files, file) << path;
    }
  }
  // The table is the whole surface: the tree holds no command beyond its rows.
  EXPECT_EQ(cmdline::all_commands(*tree_.root).size(), command_table().size());
}

TEST_F(CommandTableTest, ThinRowsSendTheirVariablesAndKeepTheirCustomerIdRule) {
  for (const CommandRow& row : command_table()) {
    if (!is_thin(row)) continue;
    const std::string path = row_path(row);
    const std::string name(row.operation.name);

    // Variables in the order the request writes them: by name.
    auto variables = [&](const std::string& customer_id) {
      // The map sorts by name, which gives the order expected in the request.
      std::map<std::string, std::string> vars;
      const std::string customer = "\"" + customer_id + "\"";
      for (const ExpectedFlag& flag : expected_flags(row)) vars[flag.var] = "\"X\"";
      if (row.input.kind == Input::File) {
        // For file input the customer id belongs inside the object, not beside it. The literal is
        // already in key order, a before customer_id.
        vars["input"] =
            row.customer == CustomerRule::Omitted ? R"({"a":1})" : R"({"a":1,"customer_id":)" + customer + "}";
      } else if (row.customer != CustomerRule::Omitted) {
        vars["customer_id"] = customer;
      }
      std::string out;
      // The opening brace is written with the first entry and a comma before each later one: an ID
      // row that sends its customer id gives {"customer_id":"cust-1","id":"X"}.
      for (const auto& [var, value] : vars) out += (out.empty() ? "{\"" : ",\"") + var + "\":" + value;
      return out + "}";
    };

    size_t before = server_.request_count();
    // A null answer is accepted whatever result type the row declares, so one reply form serves
    // every row.
    server_.push(Reply::json(R"({"data":{")" + name + R"(":null}})"));
    auto given = run(row, "cust-1");
    ASSERT_TRUE(given.status) << path << ": " << given.err;
    ASSERT_EQ(server_.request_count(), before + 1) << path;
    auto body = server_.graphql(before);
    const std::string keyword = row.operation.mutation ? "mutation" : "query";
    // The parenthesis right after the keyword shows that the document declares at least one
    // variable.
    EXPECT_EQ(body.query.rfind(keyword + "(", 0), 0u) << path << ": " << body.query;
    EXPECT_NE(body.query.find("{ " + name + "("), std::string::npos) << path << ": " << body.query;
    EXPECT_EQ(body.variables, variables("cust-1")) << path;

    // Taken again because the run above added a request.
    before = server_.request_count();
    // No reply is queued for a refused run: it would stay in the queue and be served to the next
    // row.
    if (row.customer == CustomerRule::Required) {
      auto refused = run(row, "");
      EXPECT_FALSE(refused.status) << path;
      EXPECT_EQ(refused.err, "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n") << path;
      EXPECT_EQ(refused.out, "") << path;
      EXPECT_EQ(server_.request_count(), before) << path;
      continue;
    }
    server_.push(Reply::json(R"({"data":{")" + name + R"(":null}})"));
    auto unset = run(row, "");
    ASSERT_TRUE(unset.status) << path << ": " << unset.err;
    ASSERT_EQ(server_.request_count(), before + 1) << path;
    // Under the other rules an unset id does not stop the run. It goes out as an empty string, or
    // not at all where the rule is Omitted.
    EXPECT_EQ(server_.graphql(before).variables, variables("")) << path;
  }
}

}  // namespace
}  // namespace vl::cmd
