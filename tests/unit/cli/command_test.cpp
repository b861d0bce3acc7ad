// Commands built from declarations, run through the real runner against the
// scripted service: which flags exist and which variables go out.

#include "cli/command_spec.hpp"

#include <gtest/gtest.h>

#include "support/fake_graphql_server.hpp"
#include "support/temp_dir.hpp"

namespace vl::cli {
namespace {

using testing::Reply;

// Drives commands made by BuildCommand through cmdline::Execute, then compares the printed text
// and the requests the fake server received. A test usually shapes a CommandSpec with spec() and
// opt(), queues the server's replies and calls run(), which returns the status and both output
// texts as an Outcome. A reply has to be queued before the run that consumes it. The server lives
// as long as the fixture, so its request count and indexes carry on over the several runs of one
// test, while the command tree is rebuilt for each run().
struct Outcome {
  vl::Status status;
  std::string out;
  std::string err;
};

class BuildCommandTest : public ::testing::Test {
 protected:
  // Builds a tree holding `spec`'s command under the group "grp" and runs it
  // with the settings flags first. The declared command prints to the run's output. The
  // tree lives until the next run, so `built_` can be inspected.
  Outcome run(CommandSpec spec, const std::vector<std::string>& args, const std::string& customer_id = "cust-1") {
    // The assignment destroys the previous run's tree, so built_ dangles until it is set again
    // below. An Outcome survives this because it holds copies of the texts.
    tree_ = std::make_unique<Tree>();
    tree_->svc = NewService(tree_->out, home_.path().string());
    // Overrides whatever Out the caller put in the spec. The tree sits on the heap, so this
    // address stays valid for as long as the command does.
    spec.Out = &tree_->out;
    tree_->root = std::make_unique<cmdline::Command>("vl-mendora-cli", "Mendora CLI client");
    // Keeps usage text out of the error stream, which lets tests compare err with one exact line.
    tree_->root->silence_usage = true;
    auto group = std::make_unique<cmdline::Command>("grp", "group");
    // Points at the command itself, which does not move when ownership of the group passes to the
    // root on the next line.
    built_ = &group->add_command(BuildCommand(*tree_->svc, std::move(spec)));
    tree_->root->add_command(std::move(group));
    // Binds the settings flags that lead the argument list, so it has to happen before Execute
    // parses them.
    tree_->svc->BindRootCmd(*tree_->root);
    // The customer id is passed even when it is empty, so a test with "" covers a flag given with
    // an empty value.
    std::vector<std::string> full{"--api-host", server_.url(), "--api-key", "k", "--customer-id", customer_id, "grp"};
    full.insert(full.end(), args.begin(), args.end());
    Outcome o;
    o.status = cmdline::Execute(*tree_->root, full, tree_->out, tree_->err);
    o.out = tree_->out.text();
    o.err = tree_->err.text();
    return o;
  }

  std::string home_file(const std::string& name, const std::string& content) {
    return home_.write_file(name, content).string();
  }

  // Returns a shared option so that a test can keep its own handle and read the flag's value
  // through it after a run.
  static std::shared_ptr<Option> opt(std::string flag, std::string var, std::string type, bool optional = false,
                                     std::string def = "") {
    // Has to be built before flag is moved into the option, because a moved-from string has no
    // dependable content.
    std::string usage = "usage of " + flag;
    return std::make_shared<Option>(Option{.Flag = std::move(flag),
                                           .Default = std::move(def),
                                           .Usage = std::move(usage),
                                           .VarName = std::move(var),
                                           .VarType = std::move(type),
                                           .Optional = optional});
  }

  // The operation name has to match the doIt key in the queued replies. The initial result is
  // false, so a null answer prints "false" and an answer of true prints "true".
  static CommandSpec spec(std::vector<std::shared_ptr<Option>> options = {}) {
    return CommandSpec{.Name = "cmd",
                       .DescShort = "a command",
                       .Operation = std::make_shared<gqlapi::Mutation>("doIt"),
                       .Result = ResultHolder::of(false),
                       .Options = std::move(options)};
  }

  // Members are destroyed in reverse order: the root with its commands goes first, then the
  // service they were built on, then the streams both write to.
  struct Tree {
    StringOutput out;
    StringOutput err;
    std::unique_ptr<Service> svc;
    std::unique_ptr<cmdline::Command> root;
  };

  testing::TempDir home_;
  testing::FakeGraphQLServer server_;
  std::unique_ptr<Tree> tree_;
  cmdline::Command* built_ = nullptr;  // the command of the last run, in tree_
};

// The order meant is that of the variable names, not of the declarations: count, customer_id,
// key_id puts the implicit customer id between the two declared options. Each name appears once,
// and the last declaration supplies both type and value, so options first and second, both named
// x, give $x: Int with "2".
TEST_F(BuildCommandTest, OptionsBecomeVariablesInOrder) {
  struct Case {
    std::string name;
    std::vector<std::shared_ptr<Option>> options;
    std::vector<std::string> args;
    std::string customer_id;
    std::string document;
    std::string variables;
  };
  // Flag texts go out as JSON strings whatever the declared type: --count 07 for an Int! is sent
  // as "07", with its leading zero.
  const Case cases[] = {
      {"implicit customer id and flag texts whatever the type",
       {opt("count", "count", "Int!"), opt("key-id", "key_id", "String!")},
       {"--count", "07", "--key-id", "K"},
       "cust-1",
       "mutation($count: Int!, $customer_id: String!, $key_id: String!) { doIt(count: $count, customer_id: "
       "$customer_id, key_id: $key_id)  }",
       R"({"count":"07","customer_id":"cust-1","key_id":"K"})"},
      {"a later option of the same name replaces an earlier one",
       {opt("first", "x", "String!"), opt("second", "x", "Int")},
       {"--first", "1", "--second", "2"},
       "cust-1",
       "mutation($customer_id: String!, $x: Int) { doIt(customer_id: $customer_id, x: $x)  }",
       R"({"customer_id":"cust-1","x":"2"})"},
      {"an option named customer_id replaces the implicit one",
       {opt("cust", "customer_id", "ID!")},
       {"--cust", "other"},
       "cust-1",
       "mutation($customer_id: ID!) { doIt(customer_id: $customer_id)  }",
       R"({"customer_id":"other"})"},
      {"an optional option not given sends its default",
       {opt("limit", "limit", "String", true, "10")},
       {},
       "cust-1",
       "mutation($customer_id: String!, $limit: String) { doIt(customer_id: $customer_id, limit: $limit)  }",
       R"({"customer_id":"cust-1","limit":"10"})"},
      {"no customer id configured: the empty text is sent, unchecked",
       {},
       {},
       "",
       "mutation($customer_id: String!) { doIt(customer_id: $customer_id)  }",
       R"({"customer_id":""})"},
      {"positional arguments are ignored",
       {opt("a", "a", "String!")},
       {"word", "--a", "v", "another"},
       "cust-1",
       "mutation($a: String!, $customer_id: String!) { doIt(a: $a, customer_id: $customer_id)  }",
       R"({"a":"v","customer_id":"cust-1"})"},
  };
  for (const auto& c : cases) {
    server_.push(Reply::json(R"({"data":{"doIt":true}})"));
    std::vector<std::string> args{"cmd"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The server is shared by all cases, so the count before the run is also the index of the
    // request this run will make.
    const size_t before = server_.request_count();
    auto o = run(spec(c.options), args, c.customer_id);
    ASSERT_TRUE(o.status) << c.name << ": " << o.err;
    EXPECT_EQ(o.out, "true\n") << c.name;
    // Stops here if no request was made, since the lookup below needs one at index before.
    ASSERT_EQ(server_.request_count(), before + 1) << c.name;
    auto body = server_.graphql(before);
    EXPECT_EQ(body.query, c.document) << c.name;
    EXPECT_EQ(body.variables, c.variables) << c.name;
  }
}

// With no variables at all, the document has no parentheses and the variables are sent as null
// rather than as an empty object. The null answer leaves the initial result false in place, hence
// the printed "false".
TEST_F(BuildCommandTest, IgnoredCustomerIdWithoutOptionsSendsNoVariables) {
  auto s = spec();
  s.IgnoreImplicitCustomerID = true;
  server_.push(Reply::json(R"({"data":{"doIt":null}})"));
  auto o = run(std::move(s), {"cmd"});
  ASSERT_TRUE(o.status) << o.err;
  EXPECT_EQ(o.out, "false\n");
  auto body = server_.graphql(0);
  EXPECT_EQ(body.query, "mutation { doIt  }");
  EXPECT_EQ(body.variables, "null");
}

// Once a file option is set, the entries in Options create no flags and no variables. The file's
// JSON becomes the single variable, and the customer id moves inside that object instead of
// standing beside it.
TEST_F(BuildCommandTest, FileOptionWinsOverOptions) {
  auto s = spec({opt("key-id", "key_id", "String!")});
  s.FileOption = opt("file", "input", "In!");
  const auto file = home_file("in.json", R"({"name":"n"})");

  server_.push(Reply::json(R"({"data":{"doIt":true}})"));
  // The spec is passed by copy, not moved, because two more runs below use it.
  auto o = run(s, {"cmd", "--file", file});
  ASSERT_TRUE(o.status) << o.err;
  ASSERT_NE(built_, nullptr);
  EXPECT_EQ(built_->flags().lookup("key-id"), nullptr);
  EXPECT_NE(built_->flags().lookup("file"), nullptr);
  auto body = server_.graphql(0);
  EXPECT_EQ(body.query, "mutation($input: In!) { doIt(input: $input)  }");
  EXPECT_EQ(body.variables, R"({"input":{"customer_id":"cust-1","name":"n"}})");

  // The ignored option's flag is unknown, and the file flag is required.
  auto unknown = run(s, {"cmd", "--file", file, "--key-id", "K"});
  ASSERT_FALSE(unknown.status);
  EXPECT_EQ(unknown.err, "Error: unknown flag: --key-id\n");
  auto missing = run(s, {"cmd"});
  ASSERT_FALSE(missing.status);
  EXPECT_EQ(missing.err, "Error: required flag(s) \"file\" not set\n");
  // Still the one request of the first run: both refusals happen while flags are checked, so no
  // reply was queued for them.
  EXPECT_EQ(server_.request_count(), 1u);
}

// The id is added only to a JSON object that has no customer_id key. A key holding null counts as
// present and stays null, an array or a string goes out unchanged, and an empty configured id is
// still added as "".
TEST_F(BuildCommandTest, FileInputGetsTheCustomerIdOnlyWhenNotIgnored) {
  struct Case {
    std::string content;
    bool ignore;
    std::string customer_id;
    std::string variables;
  };
  const Case cases[] = {
      {R"({"name":"n"})", false, "cust-1", R"({"input":{"customer_id":"cust-1","name":"n"}})"},
      {R"({"name":"n"})", false, "", R"({"input":{"customer_id":"","name":"n"}})"},
      {R"({"name":"n"})", true, "cust-1", R"({"input":{"name":"n"}})"},
      {R"({"customer_id":null})", false, "cust-1", R"({"input":{"customer_id":null}})"},
      {R"([{"a":1}])", false, "cust-1", R"({"input":[{"a":1}]})"},
      {R"("text")", true, "cust-1", R"({"input":"text"})"},
  };
  for (const auto& c : cases) {
    auto s = spec();
    s.FileOption = opt("file", "input", "In!");
    s.IgnoreImplicitCustomerID = c.ignore;
    // Every case writes the same file name, so the content has to be replaced before the run reads
    // it.
    const auto file = home_file("in.json", c.content);
    server_.push(Reply::json(R"({"data":{"doIt":true}})"));
    const size_t before = server_.request_count();
    auto o = run(std::move(s), {"cmd", "--file", file}, c.customer_id);
    ASSERT_TRUE(o.status) << c.content << ": " << o.err;
    ASSERT_EQ(server_.request_count(), before + 1);
    EXPECT_EQ(server_.graphql(before).variables, c.variables) << c.content;
  }
}

// Two ways to fail before sending: a required flag left out, and an input file that cannot be
// opened.
TEST_F(BuildCommandTest, RequiredOptionsMissingStopBeforeAnyRequest) {
  auto o =
      run(spec({opt("start", "start", "String!"), opt("end", "end", "String!"), opt("note", "note", "String", true)}),
          {"cmd"});
  ASSERT_FALSE(o.status);
  EXPECT_EQ(o.out, "");
  // Missing flags are listed by name, so end comes before start although start was declared first.
  // The optional note is not listed.
  EXPECT_EQ(o.err, "Error: required flag(s) \"end\", \"start\" not set\n");

  auto file = spec();
  file.FileOption = opt("file", "input", "In!");
  auto unreadable = run(std::move(file), {"cmd", "--file", (home_.path() / "none.json").string()});
  ASSERT_FALSE(unreadable.status);
  // Finding the text at position 0 makes this a prefix check. The rest of the message is left
  // open, as it depends on the temporary path and the system's wording.
  EXPECT_EQ(unreadable.err.rfind("Error: Failed to read file: open ", 0), 0u) << unreadable.err;
  EXPECT_EQ(server_.request_count(), 0u);
}

// Changing the spec after the build has no effect on the command, yet the Option objects stay
// shared: the build stores the flag's value reference in key->val, where the holder of key can
// read it.
TEST_F(BuildCommandTest, SpecIsCopiedAndOptionsAreShared) {
  auto key = opt("key-id", "key_id", "String!");
  auto s = spec({key});
  s.DescLong = "Long text.";
  StringOutput out;
  auto svc = NewService(out, home_.path().string());
  auto cmd = BuildCommand(*svc, s);
  // Clearing the vector drops only the spec's reference to the option. The flag looked up below
  // must still exist.
  s.Name = "renamed";
  s.Options.clear();
  EXPECT_EQ(cmd->Name, "cmd");
  EXPECT_EQ(cmd->short_help, "a command");
  EXPECT_EQ(cmd->long_help, "Long text.");
  // The option received the flag's value reference.
  const cmdline::Flag* flag = cmd->flags().lookup("key-id");
  ASSERT_NE(flag, nullptr);
  ASSERT_NE(key->val, nullptr);
  EXPECT_EQ(flag->Usage, "usage of key-id");

  server_.push(Reply::json(R"({"data":{"doIt":true}})"));
  // Builds a second command from the same option object, so key->val now has to lead to the value
  // parsed in this run.
  auto o = run(spec({key}), {"cmd", "--key-id", "K"});
  ASSERT_TRUE(o.status) << o.err;
  // Read while tree_ still holds the command that was run.
  EXPECT_EQ(*key->val, "K");
}

// A null answer keeps the initial result, so what is printed depends on what the spec started
// with. An absent list prints null and an empty one prints [], and the two must not be confused.
TEST_F(BuildCommandTest, EveryRunStartsFromTheInitialResult) {
  struct Case {
    std::string name;
    ResultHolder result;
    std::string answer;
    std::string printed;
  };
  struct Rec {
    std::string id;
    // The descriptor is a function-local static, built on the first call and shared by every later
    // one.
    static const json::RecordDesc& describe() {
      static const json::RecordDesc kDesc = json::record<Rec>("Rec", {json::field<&Rec::id>("id")});
      return kDesc;
    }
  };
  // The generic value shows that keys are printed in sorted order: the answer has b before a, the
  // output a before b.
  const Case cases[] = {
      {"absent list, null answer", ResultHolder::of(json::List<Rec>{}), "null", "null\n"},
      {"absent list, empty answer", ResultHolder::of(json::List<Rec>{}), "[]", "[]\n"},
      {"empty list, null answer", ResultHolder::of(json::List<Rec>(std::vector<Rec>{})), "null", "[]\n"},
      {"record, null answer", ResultHolder::of(Rec{}), "null", "{\n    \"id\": \"\"\n}\n"},
      {"generic value", ResultHolder(), R"({"b":1,"a":[true]})",
       "{\n    \"a\": [\n        true\n    ],\n    \"b\": 1\n}\n"},
  };
  for (const auto& c : cases) {
    auto s = spec();
    s.Result = c.result;
    // The answer is spliced in as raw JSON, so [] gives {"data":{"doIt":[]}}.
    server_.push(Reply::json(R"({"data":{"doIt":)" + c.answer + "}}"));
    auto o = run(std::move(s), {"cmd"});
    ASSERT_TRUE(o.status) << c.name << ": " << o.err;
    EXPECT_EQ(o.out, c.printed) << c.name;
  }

  // A run fills a copy: a second run answered null prints the initial value
  // again, not what the first run received.
  auto s = spec();
  s.Result = ResultHolder::of(Rec{});
  StringOutput out;
  StringOutput err;
  auto svc = NewService(out, home_.path().string());
  s.Out = &out;
  // The tree is built by hand because run() makes a new one each time, which would hide a result
  // left over from an earlier run.
  auto root = std::make_unique<cmdline::Command>("vl-mendora-cli", "Mendora CLI client");
  root->add_command(BuildCommand(*svc, s));
  svc->BindRootCmd(*root);
  // Replies are served in the order queued: the record for the first run, null for the second.
  server_.push({Reply::json(R"({"data":{"doIt":{"id":"first"}}})"), Reply::json(R"({"data":{"doIt":null}})")});
  const std::vector<std::string> args{"--api-host", server_.url(), "--api-key", "k", "cmd"};
  ASSERT_TRUE(cmdline::Execute(*root, args, out, err)) << err.text();
  ASSERT_TRUE(cmdline::Execute(*root, args, out, err)) << err.text();
  // The stream is not cleared between runs, so it holds both outputs in order: the received id,
  // then the empty initial one.
  EXPECT_EQ(out.text(), "{\n    \"id\": \"first\"\n}\n{\n    \"id\": \"\"\n}\n");
}

// The spec's flag turns an empty customer id into an error of its own, where the default is to
// send the empty text.
TEST_F(BuildCommandTest, RequiredCustomerIdRefusesTheRunBeforeAnyRequest) {
  const std::string refusal = "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n";
  auto options = spec({opt("key-id", "key_id", "String!")});
  options.require_customer_id = true;
  // The required key-id is given, so the empty customer id is the only reason left to refuse.
  auto refused = run(options, {"cmd", "--key-id", "K"}, "");
  ASSERT_FALSE(refused.status);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, refusal);

  // Checked before the file is read: a missing file is not what is reported.
  auto file = spec();
  file.FileOption = opt("file", "input", "In!");
  file.require_customer_id = true;
  auto unread = run(file, {"cmd", "--file", (home_.path() / "none.json").string()}, "");
  ASSERT_FALSE(unread.status);
  EXPECT_EQ(unread.err, refusal);
  EXPECT_EQ(server_.request_count(), 0u);

  // With a customer id the run is the usual one.
  server_.push(Reply::json(R"({"data":{"doIt":true}})"));
  // Neither refusal sent anything, so this run makes the server's first request, read below at
  // index 0.
  auto sent = run(options, {"cmd", "--key-id", "K"});
  ASSERT_TRUE(sent.status) << sent.err;
  EXPECT_EQ(sent.out, "true\n");
  EXPECT_EQ(server_.graphql(0).variables, R"({"customer_id":"cust-1","key_id":"K"})");
}

// The handler gets the same variables a request would carry, implicit customer id included and
// sorted by name. The status it returns becomes the status of the run.
TEST_F(BuildCommandTest, AHandlerRunsInsteadOfTheOperation) {
  std::vector<std::string> received;
  auto s = spec({opt("key-id", "key_id", "String!")});
  // Captures received by reference, while the command holding the handler outlives the test body
  // in tree_. It must not be run again once the test has returned.
  s.handler = [&received](gqlapi::Vars vars) -> vl::Status {
    for (const auto& [name, var] : vars) received.push_back(name + ": " + var.Type);
    return fail("handled");
  };
  auto o = run(std::move(s), {"cmd", "--key-id", "K"});
  ASSERT_FALSE(o.status);
  EXPECT_EQ(o.err, "Error: handled\n");
  EXPECT_EQ(received, (std::vector<std::string>{"customer_id: String!", "key_id: String!"}));
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace vl::cli
