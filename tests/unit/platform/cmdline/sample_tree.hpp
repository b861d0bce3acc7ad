#pragma once
// A small command tree used by the command framework tests: a root with
// persistent flags and a pre-run hook, a group with a run function and a
// persistent flag, a group without one, a leaf with required, list, custom
// and boolean flags, and aliases.

#include <memory>
#include <string>
#include <vector>

#include "platform/base/output.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmdline::testing {

// A value with its own type name and a closed set of accepted texts.
class LevelValue : public FlagValue {
 public:
  vl::Status Set(std::string_view text) override {
    for (const char* name : {"error", "warning", "info", "debug"}) {
      if (text == name) {
        level_ = name;
        return {};
      }
    }
    return vl::fail("not a valid level: \"" + std::string(text) + "\"");
  }
  [[nodiscard]] std::string string() const override { return level_; }
  [[nodiscard]] std::string Type() const override { return "log_level"; }

 private:
  std::string level_ = "warning";
};

// A value without default text that rejects names not starting with pre_.
class HookValue : public FlagValue {
 public:
  vl::Status Set(std::string_view text) override {
    if (!text.starts_with("pre_")) return vl::fail("Invalid hook name");
    value = std::string(text);
    return {};
  }
  [[nodiscard]] std::string string() const override { return value; }
  [[nodiscard]] std::string Type() const override { return "hook_name"; }
  std::string value;
};

struct RunResult {
  vl::Status status;
  std::string out;
  std::string err;
};

// What the commands of the tree saw.
struct Record {
  std::vector<std::string> ran;   // command paths, in order of running
  std::vector<std::string> args;  // positional arguments of the last run
  int pre_runs = 0;
  std::string pre_run_target;  // the command the hook ran for
};

// How the top-level commands are attached: built at once, or only when a
// run first needs them.
enum class Attach { Eager, Lazy };

class SampleTree {
 public:
  explicit SampleTree(Attach attach = Attach::Eager) {
    root = std::make_unique<Command>("app", "Sample tool");
    root->persistent_flags().string("config", "", "config file");
    level = std::make_shared<LevelValue>();
    root->persistent_flags().Var(level, "log-level", "Log level");
    quiet = root->persistent_flags().boolean("quiet", false, "less output", 'q');
    root->persistent_pre_run = [this](Command& cmd, const std::vector<std::string>&) -> vl::Status {
      ++record.pre_runs;
      record.pre_run_target = cmd.command_path();
      if (fail_pre_run) return vl::fail("pre-run failed");
      return {};
    };

    // Attached out of name order, so that attachment order shows.
    attach_top(attach, "version", [this] { return make_version(); });
    attach_top(attach, "list", [this] { return make_list(); });
    attach_top(attach, "get", [this] { return make_get(); });
    attach_top(attach, "create", [this] {
      auto create = std::make_unique<Command>("create", "Create things");
      create->Run = recorder();
      return create;
    });
  }

  RunResult run(const std::vector<std::string>& args) {
    vl::StringOutput out;
    vl::StringOutput err;
    vl::Status status = Execute(*root, args, out, err);
    return {status, out.text(), err.text()};
  }

  RunFn recorder() {
    return [this](Command& cmd, const std::vector<std::string>& args) -> vl::Status {
      record.ran.push_back(cmd.command_path());
      record.args = args;
      return {};
    };
  }

  std::unique_ptr<Command> root;
  std::vector<std::string> built;  // top-level commands, in order of building
  Command* get = nullptr;
  Command* item = nullptr;
  std::shared_ptr<LevelValue> level;
  std::shared_ptr<HookValue> hook;
  const bool* quiet = nullptr;
  const std::string* region = nullptr;
  const std::string* id = nullptr;
  const std::string* name = nullptr;
  const std::string* status = nullptr;
  const std::string* format = nullptr;
  const std::vector<std::string>* fields = nullptr;
  const bool* output = nullptr;
  bool fail_pre_run = false;
  Record record;

 private:
  void attach_top(Attach attach, const std::string& name, MakeCommandFn make) {
    MakeCommandFn counted = [this, name, make = std::move(make)] {
      built.push_back(name);
      return make();
    };
    if (attach == Attach::Lazy) {
      root->add_lazy_command(name, std::move(counted));
    } else {
      root->add_command(counted());
    }
  }

  std::unique_ptr<Command> make_version() {
    auto version = std::make_unique<Command>("version", "Show the version");
    version->aliases = {"ver"};
    version->Run = recorder();
    return version;
  }

  std::unique_ptr<Command> make_list() {
    auto list = std::make_unique<Command>("list", "List things");
    list->add_command(std::make_unique<Command>("notification_groups", "List groups")).Run = recorder();
    list->add_command(std::make_unique<Command>("events", "List events")).Run = recorder();
    return list;
  }

  std::unique_ptr<Command> make_get() {
    auto group = std::make_unique<Command>("get", "Retrieve one item");
    get = group.get();
    region = get->persistent_flags().string("region", "eu", "Region");
    get->Run = [](Command& cmd, const std::vector<std::string>&) -> vl::Status {
      return vl::fail(vl::make_multiline_error("A valid subcommand must be provided.\n\n" + cmd.usage_string()));
    };

    item = &get->add_command(std::make_unique<Command>("item", "Show one item"));
    item->aliases = {"it"};
    item->Run = recorder();
    id = item->flags().string("id", "", "Item ID");
    name = item->flags().string("name", "", "Item name");
    status = item->flags().string("status", "", "Filter by status", 's');
    fields = item->flags().string_slice("fields", {"A", "B", "C"}, "Fields to include");
    output = item->flags().boolean("output", false, "Return raw output");
    hook = std::make_shared<HookValue>();
    item->flags().Var(hook, "hook", "Hook name");
    format = item->flags().string("format", "json", "Output format");
    (void)item->mark_flag_required("id");
    (void)item->mark_flag_required("name");
    return group;
  }
};

}  // namespace vl::cmdline::testing
