// Reading the settings file: the system's error texts, parse errors, and
// hostile files that must give a clear error, never a crash or a hang.

#include <string>

#include <gtest/gtest.h>

#include "platform/settings/store.hpp"
#include "platform/settings/yaml_reader.hpp"
#include "settings_test_util.hpp"
#include "support/unprivileged.hpp"

namespace vl::settings {
namespace {

using testing::FakeEnv;
using testing::FakeFlag;
using testing::TempDir;

class ReadConfigTest : public ::testing::Test {
 protected:
  ReadConfigTest() : store_(env_.getenv()) {
    store_.bind_flag("api-host", flag_.binding());
    store_.set_config_type("yaml");
  }

  // Reads `content` from a file; returns the error text ("" on success).
  std::string read(const std::string& content) {
    // The same path serves each call, so a later read() overwrites the earlier file. The store is
    // shared as well, which lets a test see what a previous read leaves behind.
    const std::string path = dir_.file("config.yml");
    testing::write_file(path, content);
    store_.set_config_file(path);
    auto done = store_.read_in_config();
    return done ? "" : done.error().message();
  }

  TempDir dir_;
  FakeEnv env_;
  FakeFlag flag_{false, "", "https://default/"};
  // Comes last because its constructor takes the getter of env_ and its binding points at flag_.
  Store store_;
};

TEST_F(ReadConfigTest, MissingFileGivesTheSystemText) {
  const std::string path = dir_.file("absent.yml");
  store_.set_config_file(path);
  auto done = store_.read_in_config();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "open " + path + ": no such file or directory");
}

// On Linux a directory can be opened for reading and it is the read that fails, so the text begins
// with `read` and not with `open`.
TEST_F(ReadConfigTest, DirectoryGivesTheSystemText) {
  store_.set_config_file(dir_.path().string());
  auto done = store_.read_in_config();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "read " + dir_.path().string() + ": is a directory");
}

TEST_F(ReadConfigTest, UnreadableFileGivesPermissionDenied) {
  const std::string path = dir_.file("secret.yml");
  testing::write_file(path, "api-host: x\n");
  // Mode 0 shuts out the owner too, but root is not held back by mode bits, so the read below has
  // to run unprivileged.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  vl::testing::give_to_worker(dir_.path().string());
  vl::testing::give_to_worker(path);
  store_.set_config_file(path);
  // If the file can be read after all, the lambda returns the word `read`, so the comparison fails
  // with a telling value instead of an empty one.
  const std::string error = vl::testing::run_unprivileged([&] {
    auto done = store_.read_in_config();
    return done ? std::string("read") : done.error().message();
  });
  EXPECT_EQ(error, "open " + path + ": permission denied");
}

struct BadFileCase {
  const char* name;
  std::string content;
  std::string expected;  // the whole error text, or its beginning when partial
  bool partial;
};

// Depth 2 gives `a: [[]]`. The top mapping adds one level, so kMaxNesting - 1 lists just fit and
// kMaxNesting lists are one level too deep.
std::string nested_flow(int depth) { return "a: " + std::string(depth, '[') + std::string(depth, ']') + "\n"; }

// Depth 2 gives `k:`, then `k:` indented by one blank, then `v` indented by two. The final scalar
// counts as a level of its own: `depth` mappings plus the scalar make depth + 1 levels.
std::string nested_block(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  return out + std::string(static_cast<std::size_t>(depth), ' ') + "v\n";
}

// Nine levels of nine aliases each: 9^10 values once expanded.
std::string alias_bomb() {
  // Each later line is a list of nine aliases to the line before it, so a1 stands for 81 values
  // and a2 for 729, while the file itself stays at ten short lines.
  std::string out = "a0: &a0 [x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    out += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 9; ++k) out += (k ? ", *a" : "*a") + std::to_string(i - 1);
    out += "]\n";
  }
  return out;
}

// As 7 is odd, b * 7 modulo 256 passes through each byte value once per round, and `round` shifts
// the starting point. The result is 64 * 256 = 16384 bytes, the same on each run, so a failure can
// be repeated.
std::string binary_garbage() {
  std::string out;
  for (int round = 0; round < 64; ++round) {
    for (int b = 0; b < 256; ++b) out += static_cast<char>((b * 7 + round) & 0xFF);
  }
  return out;
}

// Covers broken syntax, documents whose root or keys have the wrong shape, and inputs built to
// exhaust the reader. In `a: &r [*r]` the list contains itself, so expanding it would never end;
// it must stop with the same error as the alias bomb. The hundred thousand open brackets must be
// stopped by the nesting limit, not reported as unclosed.
const BadFileCase kBadFiles[] = {
    {"unclosed_flow", "api-host: [1, 2\n", "While parsing config: line ", true},
    {"bad_indentation", "a:\n  b: 1\n c: 2\n", "While parsing config: line 3, column 2: end of map not found", false},
    {"scalar_document", "hello\n",
     "While parsing config: line 1, column 1: the document is a scalar, not a mapping of keys", false},
    {"list_document", "- a\n- b\n",
     "While parsing config: line 1, column 1: the document is a list, not a mapping of keys", false},
    {"mapping_as_key", "? {a: 1}\n: x\n", "While parsing config: line 1, column 3: a mapping key must be a scalar",
     false},
    {"null_key", "~: x\n", "While parsing config: line 1, column 1: a mapping key must be a scalar", false},
    {"nested_beyond_limit", nested_flow(kMaxNesting + 5), "While parsing config: line 1, column ", true},
    {"deep_block_nesting", nested_block(300), "While parsing config: line ", true},
    {"hundred_thousand_brackets", std::string(100000, '['),
     "While parsing config: line 1, column 1: nesting deeper than 100 levels", false},
    {"recursive_alias", "a: &r [*r]\n", "While parsing config: aliases expand the document beyond its size", false},
    {"alias_bomb", alias_bomb(), "While parsing config: aliases expand the document beyond its size", false},
    {"binary_garbage", binary_garbage(), "While parsing config: ", true},
};

class BadFileTest : public ReadConfigTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, GivesAParseErrorAndNoFileValues) {
  const BadFileCase& c = GetParam();
  // A good file is loaded first so that the store really holds a file value. Otherwise the last
  // check would pass merely because there had never been one to drop.
  testing::write_file(dir_.file("good.yml"), "api-host: from-file\n");
  store_.set_config_file(dir_.file("good.yml"));
  ASSERT_TRUE(store_.read_in_config());
  ASSERT_EQ(store_.get_string("api-host"), "from-file");

  const std::string error = read(c.content);
  if (c.partial) {
    EXPECT_TRUE(error.starts_with(c.expected)) << error;
  } else {
    EXPECT_EQ(error, c.expected);
  }
  // Bytes of a hostile file must not reach the message raw, not even a line break. The cast is
  // needed because, where char is signed, bytes from 0x80 up are negative and would fail the
  // comparison.
  for (char ch : error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "control character in: " << error;
  EXPECT_EQ(store_.find("api-host").layer, Layer::Default) << "a failed read leaves no file values";
}

INSTANTIATE_TEST_SUITE_P(Hostile, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadConfigTest, NestingIsRefusedJustBeyondTheLimit) {
  // The top mapping is level 1; its values are level 2.
  EXPECT_EQ(read(nested_block(kMaxNesting - 1)), "");
  // Here the lists fill levels 2 to 100; in the block form above, mappings fill levels 1 to 99 and
  // the scalar is level 100.
  EXPECT_EQ(read(nested_flow(kMaxNesting - 1)), "");
  for (const std::string& deep : {nested_block(kMaxNesting), nested_flow(kMaxNesting)}) {
    const std::string error = read(deep);
    EXPECT_TRUE(error.starts_with("While parsing config: line ")) << error;
    // The position in the middle depends on the shape of the input, so only the two ends of the
    // message are compared.
    EXPECT_TRUE(error.ends_with(": nesting deeper than 100 levels")) << error;
  }
}

TEST_F(ReadConfigTest, HugeFileIsRefused) {
  // The value alone is 10 MiB, ten times the limit. The expected text has no `While parsing
  // config` prefix: size is reported as a read error, not a parse error.
  std::string huge = "key: " + std::string(10 * 1024 * 1024, 'v') + "\n";
  const std::string path = dir_.file("config.yml");
  EXPECT_EQ(read(huge), "read " + path + ": file too large (limit 1048576 bytes)");
}

TEST_F(ReadConfigTest, EmptyOrCommentOnlyFileHasNoValues) {
  // A lone ~ is a null document and counts as empty, unlike the scalar document `hello`, which is
  // refused.
  for (const char* content : {"", "# nothing here\n", "---\n", "~\n"}) {
    EXPECT_EQ(read(content), "") << content;
    EXPECT_EQ(store_.get_string("api-host"), "https://default/") << content;
  }
}

TEST_F(ReadConfigTest, OnlyYamlIsRead) {
  // Replaces the yaml type chosen in the constructor. `{}` is valid YAML as well, so the refusal
  // can only come from the type.
  store_.set_config_type("json");
  EXPECT_EQ(read("{}"), "Unsupported Config Type \"json\"");
}

TEST_F(ReadConfigTest, OtherKeysAreKeptInLowerCaseWithTheirNesting) {
  ASSERT_EQ(read("Extra:\n  Inner: 1\n  list: [a, {B: 2}]\nAPI-HOST: h\n"), "");
  const Mapping all = store_.all_settings();
  ASSERT_EQ(all.size(), 2U);
  // api-host stands last in the file but first here, because the entries come out sorted by key.
  EXPECT_EQ(all[0].key, "api-host");
  EXPECT_EQ(all[1].key, "extra");
  const Node& extra = all[1].value;
  ASSERT_EQ(extra.kind, Node::Kind::Mapping);
  ASSERT_NE(find_entry(extra.entries, "inner"), nullptr);
  EXPECT_EQ(find_entry(extra.entries, "inner")->text, "1");
  const Node* list = find_entry(extra.entries, "list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.size(), 2U);
  // Lower-casing reaches mappings inside lists too: B in the second item is found as b.
  EXPECT_NE(find_entry(list->items[1].entries, "b"), nullptr);
}

}  // namespace
}  // namespace vl::settings
