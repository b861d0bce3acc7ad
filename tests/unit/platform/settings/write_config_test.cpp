// Writing all settings: the format follows the extension; the file is
// replaced atomically, created owner-only, and keeps the mode it had.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "platform/settings/store.hpp"
#include "settings_test_util.hpp"
#include "support/unprivileged.hpp"

namespace vl::settings {
namespace {

using testing::FakeEnv;
using testing::FakeFlag;
using testing::TempDir;

// The five settings bound to flags, a file with keys the user added by hand,
// and the values that the configuration dialog sets.
class WriteConfigTest : public ::testing::Test {
 protected:
  // The lookup from getenv() points into env_, so env_ must be declared before store_: it is then
  // built first and destroyed last. A test may still change env_.vars later, since the lookup
  // reads the map when it is called.
  WriteConfigTest() : store_(env_.getenv()) {
    // The order must match flags_, which is bound by index: flags_[0] carries the default of
    // api-host and flags_[3] belongs to customer-id.
    const std::array<const char*, 5> keys = {"api-host", "oauth-domain", "oauth-client-id", "customer-id", "api-key"};
    for (std::size_t i = 0; i < keys.size(); ++i) store_.bind_flag(keys[i], flags_[i].binding());
    // Prefix and replacer together turn oauth-domain into MD_OAUTH_DOMAIN, the name a test puts
    // into env_.vars.
    store_.set_env_prefix("MD");
    store_.set_env_key_replacer("-", "_");
    const std::string path = dir_.file("in.yml");
    // Upper case in API-HOST and B shows that keys come out in lower case, while extra, nothing
    // and list bring a mapping, a null and a mixed list to the writers of the different formats.
    testing::write_file(path, "API-HOST: old\nextra: {a: 1, B: x}\nother: true\nnothing:\nlist: [1, two, {k: v}]\n");
    store_.set_config_file(path);
    store_.automatic_env();
    // EXPECT rather than ASSERT: a fatal assertion returns from the function, which GoogleTest
    // does not support in a constructor.
    EXPECT_TRUE(store_.read_in_config());
  }

  // The customer ID is a text made of digits, so a writer that drops the type would turn it into a
  // number. The empty api-key must still be written, as an empty text. Tests that need another key
  // call Set again afterwards.
  void set_dialog_values() {
    store_.Set("api-host", "https://api.example.net/graphql/");
    store_.Set("oauth-domain", "login.example.net");
    store_.Set("oauth-client-id", "abc");
    store_.Set("customer-id", "12345");
    store_.Set("api-key", "");
  }

  // Writes into the scratch directory and returns the file's text. A failed write is reported
  // without stopping the test, as ASSERT cannot be used in a function that returns a value.
  std::string write(const std::string& name) {
    auto done = store_.write_config_as(dir_.file(name));
    EXPECT_TRUE(done) << done.error().message();
    return testing::read_file(dir_.file(name));
  }

  // Returns the message of a failed write; an empty result means that the write succeeded.
  std::string write_error(const std::string& path) {
    auto done = store_.write_config_as(path);
    return done ? "" : done.error().message();
  }

  TempDir dir_;
  FakeEnv env_;
  // The bindings hold pointers to these flags, so a test can change a flag after the constructor
  // has bound it.
  std::array<FakeFlag, 5> flags_{FakeFlag{false, "", "https://default/"}, FakeFlag{false, "", "auth.default"},
                                 FakeFlag{false, "", "client0"}, FakeFlag{}, FakeFlag{}};
  Store store_;
};

TEST_F(WriteConfigTest, YamlIsASortedBlockMapping) {
  set_dialog_values();
  // Quotes keep the type: without them "12345" would read back as a number, and an empty api-key
  // as null. The hand-written 1 under extra stays bare because it is a number.
  const std::string expected =
      "api-host: https://api.example.net/graphql/\n"
      "api-key: \"\"\n"
      "customer-id: \"12345\"\n"
      "extra:\n"
      "  a: 1\n"
      "  b: x\n"
      "list:\n"
      "  - 1\n"
      "  - two\n"
      "  - k: v\n"
      "nothing: null\n"
      "oauth-client-id: abc\n"
      "oauth-domain: login.example.net\n"
      "other: true\n";
  EXPECT_EQ(write("out.yml"), expected);
  EXPECT_EQ(write("out.yaml"), expected);
}

TEST_F(WriteConfigTest, JsonIsOneIndentedObjectWithoutFinalNewline) {
  set_dialog_values();
  store_.Set("api-key", "<k&y>");
  EXPECT_EQ(write("out.json"),
            "{\n"
            "  \"api-host\": \"https://api.example.net/graphql/\",\n"
            "  \"api-key\": \"\\u003ck\\u0026y\\u003e\",\n"
            "  \"customer-id\": \"12345\",\n"
            "  \"extra\": {\n"
            "    \"a\": 1,\n"
            "    \"b\": \"x\"\n"
            "  },\n"
            "  \"list\": [\n"
            "    1,\n"
            "    \"two\",\n"
            "    {\n"
            "      \"k\": \"v\"\n"
            "    }\n"
            "  ],\n"
            "  \"nothing\": null,\n"
            "  \"oauth-client-id\": \"abc\",\n"
            "  \"oauth-domain\": \"login.example.net\",\n"
            "  \"other\": true\n"
            "}");
}

TEST_F(WriteConfigTest, TomlParsesBackWithTypesKept) {
  set_dialog_values();
  const std::string text = write("out.toml");
  // A syntax error is thrown by the parser; catching it lets the failure show the text that was
  // written.
  try {
    const toml::table table = toml::parse(text);
    // A missing key or a value of another type gives an empty optional, so a wrong type fails the
    // comparison instead of throwing.
    EXPECT_EQ(table["api-host"].value<std::string>(), "https://api.example.net/graphql/");
    EXPECT_EQ(table["api-key"].value<std::string>(), "");
    EXPECT_EQ(table["customer-id"].value<std::string>(), "12345") << "a text stays a text";
    EXPECT_EQ(table["extra"]["a"].value<std::int64_t>(), 1) << "a hand-written number stays a number";
    EXPECT_EQ(table["extra"]["b"].value<std::string>(), "x");
    EXPECT_EQ(table["other"].value<bool>(), true);
    EXPECT_EQ(table["list"][2]["k"].value<std::string>(), "v");
    EXPECT_FALSE(table.contains("nothing")) << "TOML has no null";
  } catch (const toml::parse_error& e) {
    FAIL() << e.what() << "\n" << text;
  }
}

TEST_F(WriteConfigTest, HclHasOneAttributePerKey) {
  set_dialog_values();
  store_.Set("api-key", "a\"b ${x}");
  // In HCL, ${ opens a template expression inside a quoted text. Doubling the dollar sign keeps it
  // literal, so ${x} is written as $${x}.
  EXPECT_EQ(write("out.hcl"),
            "api-host = \"https://api.example.net/graphql/\"\n"
            "api-key = \"a\\\"b $${x}\"\n"
            "customer-id = \"12345\"\n"
            "extra = {\n"
            "  a = 1\n"
            "  b = \"x\"\n"
            "}\n"
            "list = [1, \"two\", { k = \"v\" }]\n"
            "nothing = null\n"
            "oauth-client-id = \"abc\"\n"
            "oauth-domain = \"login.example.net\"\n"
            "other = true\n");
}

TEST_F(WriteConfigTest, PropertiesAreFlatEscapedLines) {
  set_dialog_values();
  store_.Set("api-key", " k=1:ü\n");
  const std::string expected =
      "api-host = https\\://api.example.net/graphql/\n"
      "api-key = \\ k\\=1\\:\\u00fc\\n\n"
      "customer-id = 12345\n"
      "extra.a = 1\n"
      "extra.b = x\n"
      "list[0] = 1\n"
      "list[1] = two\n"
      "list[2].k = v\n"
      "nothing = \n"
      "oauth-client-id = abc\n"
      "oauth-domain = login.example.net\n"
      "other = true\n";
  for (const char* name : {"out.properties", "out.props", "out.prop"}) EXPECT_EQ(write(name), expected) << name;
}

TEST_F(WriteConfigTest, CurrentValuesOfBoundKeysAreWrittenWithoutSet) {
  env_.vars["MD_OAUTH_DOMAIN"] = "env.example.net";
  flags_[3].given = true;
  flags_[3].text = "flag-customer";
  const std::string text = write("out.yml");
  EXPECT_NE(text.find("api-host: old\n"), std::string::npos) << text;
  EXPECT_NE(text.find("oauth-domain: env.example.net\n"), std::string::npos) << text;
  EXPECT_NE(text.find("customer-id: flag-customer\n"), std::string::npos) << text;
  EXPECT_NE(text.find("oauth-client-id: client0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("api-key: \"\"\n"), std::string::npos) << text;
}

TEST_F(WriteConfigTest, WrittenFileReadsBackTheSameSettings) {
  set_dialog_values();
  store_.Set("api-key", "key with: colon");
  const std::string path = dir_.file("round.yml");
  ASSERT_TRUE(store_.write_config_as(path));
  Store again;
  again.set_config_file(path);
  ASSERT_TRUE(again.read_in_config());
  for (const char* key : {"api-host", "oauth-domain", "oauth-client-id", "customer-id", "api-key", "other"}) {
    EXPECT_EQ(again.get_string(key), store_.get_string(key)) << key;
  }
  // The count also covers keys that the loop leaves out, such as extra and list.
  EXPECT_EQ(again.all_settings().size(), store_.all_settings().size());
}

struct ExtensionCase {
  const char* name;
  std::string file;
  std::string expected;  // "<path>" stands for the full path
};

// The extension is what follows the last dot of the file name, so config.yml.bak counts as bak. A
// dot in a directory name does not count, and a trailing dot leaves no extension. The message
// quotes the extension with escapes: a quote gets a backslash and the byte 1 becomes \x01.
const ExtensionCase kExtensionCases[] = {
    {"no_extension", "config", "Filename: <path> requires valid extension."},
    {"empty_extension", "config.", "Filename: <path> requires valid extension."},
    {"dot_in_directory_only", "dir.d/config", "Filename: <path> requires valid extension."},
    {"unknown", "config.xml", "Unsupported Config Type \"xml\""},
    {"case_matters", "config.YAML", "Unsupported Config Type \"YAML\""},
    {"quoted_like_go", "config.a\"b\x01", "Unsupported Config Type \"a\\\"b\\x01\""},
    {"last_dot_counts", "config.yml.bak", "Unsupported Config Type \"bak\""},
};

// WriteConfigTest already derives from the plain Test class, so the parameter comes in through
// WithParamInterface instead of TestWithParam.
class ExtensionTest : public WriteConfigTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionTest, RefusedBeforeAnythingIsWritten) {
  const ExtensionCase& c = GetParam();
  // The directory exists, so a refusal of dir.d/config can come from its extension and not from a
  // missing folder.
  std::filesystem::create_directory(dir_.path() / "dir.d");
  const std::string path = dir_.file(c.file);
  std::string expected = c.expected;
  // 6 is the length of the placeholder; the full path is known only now, as the scratch directory
  // differs between runs.
  if (auto at = expected.find("<path>"); at != std::string::npos) expected.replace(at, 6, path);
  EXPECT_EQ(write_error(path), expected);
  EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Names, ExtensionTest, ::testing::ValuesIn(kExtensionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteConfigTest, NewFileIsOwnerOnly) {
  // With the mask cleared, the mode found is the one the writer asked for; a usual mask could hide
  // a wider one. The mask belongs to the whole process, so it is put back afterwards.
  const mode_t old_mask = ::umask(0);
  write("new.yml");
  ::umask(old_mask);
  EXPECT_EQ(testing::file_mode(dir_.file("new.yml")), 0600U);
}

TEST_F(WriteConfigTest, ExistingFileKeepsItsModeAndIsReplacedWhole) {
  const std::string path = dir_.file("kept.yml");
  // Far longer than the new content: a write in place that did not cut the file would leave #
  // characters behind.
  testing::write_file(path, std::string(100000, '#') + "\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  set_dialog_values();
  const std::string text = write("kept.yml");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file is renamed over the old one, never truncated in place";
  EXPECT_EQ(testing::file_mode(path), 0640U);
  EXPECT_TRUE(text.starts_with("api-host: https://api.example.net/graphql/\n")) << text.substr(0, 80);
  EXPECT_EQ(text.find('#'), std::string::npos) << "nothing of the old content is left";
}

struct SecretModeCase {
  const char* name;
  mode_t before;
  std::string api_key;
  mode_t after;
};

// A file that holds the secret key loses every permission of group and
// others; without a key it keeps its mode.
const SecretModeCase kSecretModeCases[] = {
    {"world_readable_with_key", 0644, "k-1", 0600},   {"group_writable_with_key", 0664, "k-1", 0600},
    {"owner_executable_with_key", 0744, "k-1", 0700}, {"owner_only_with_key", 0600, "k-1", 0600},
    {"world_readable_without_key", 0644, "", 0644},
};

// The key is marked as API-Key but set as api-key, so the mark must match without regard to case.
// Only the bits of group and others are dropped: 0744 becomes 0700, and the owner's execute bit
// stays.
TEST_F(WriteConfigTest, AFileHoldingASecretIsMadeOwnerOnly) {
  store_.mark_secret("API-Key");
  for (const SecretModeCase& c : kSecretModeCases) {
    const std::string path = dir_.file("secret.yml");
    testing::write_file(path, "x: 1\n");
    // The file of the round before is still there with its own mode, so the starting mode is set
    // anew for this case.
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    set_dialog_values();
    // Must follow set_dialog_values, which sets api-key to an empty text.
    store_.Set("api-key", c.api_key);
    write("secret.yml");
    EXPECT_EQ(testing::file_mode(path), c.after) << c.name;
  }
}

TEST_F(WriteConfigTest, WithoutASecretKeyTheModeIsKept) {
  const std::string path = dir_.file("shared.yml");
  testing::write_file(path, "x: 1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  set_dialog_values();
  store_.Set("api-key", "k-1");
  write("shared.yml");
  EXPECT_EQ(testing::file_mode(path), 0644U) << "only a key marked secret makes the file owner-only";
}

TEST_F(WriteConfigTest, NoTemporaryFileIsLeftBehind) {
  write("a.yml");
  // One write succeeds and one fails, so a leftover of either would show in the listing. The file
  // in.yml comes from the fixture.
  EXPECT_FALSE(store_.write_config_as(dir_.file("missing/b.yml")));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // The order of a directory listing is unspecified, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.yml", "in.yml"}));
}

TEST_F(WriteConfigTest, SymbolicLinkIsFollowed) {
  const std::string target = dir_.file("real.yml");
  const std::string link = dir_.file("link.yml");
  testing::write_file(target, "x: 1\n");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  write("link.yml");
  // Renaming a new file over the link's own path would replace the link and leave the target with
  // its old content; both are checked.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(testing::read_file(target).find("api-host: old\n"), std::string::npos);
}

TEST_F(WriteConfigTest, MissingDirectoryIsNotCreated) {
  const std::string path = dir_.file("missing/config.yml");
  EXPECT_EQ(write_error(path), "open " + path + ": no such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing"));
}

TEST_F(WriteConfigTest, DirectoryInPlaceOfTheFile) {
  std::filesystem::create_directory(dir_.path() / "taken.yml");
  const std::string path = dir_.file("taken.yml");
  EXPECT_EQ(write_error(path), "open " + path + ": is a directory");
}

TEST_F(WriteConfigTest, ReadOnlyFileIsNotReplaced) {
  const std::string path = dir_.file("locked.yml");
  testing::write_file(path, "x: 1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  // The owner may write the folder: only the file's mode may stop the write.
  vl::testing::give_to_worker(dir_.path().string());
  // Replacing a file by rename needs write permission on the folder, not on the file, so the
  // writer has to look at the file's mode itself. The write runs unprivileged because root is not
  // held back by mode 0400.
  vl::testing::give_to_worker(path);
  EXPECT_EQ(vl::testing::run_unprivileged([&] { return write_error(path); }), "open " + path + ": permission denied");
  EXPECT_EQ(testing::read_file(path), "x: 1\n");
}

TEST_F(WriteConfigTest, InvalidUtf8IsAMarshalingError) {
  // The byte 0xFF never occurs in valid UTF-8.
  store_.Set("api-key", "bad\xff");
  const std::string path = dir_.file("out.json");
  testing::write_file(path, "{}");
  EXPECT_EQ(write_error(path), "While marshaling config: the setting \"api-key\" holds text that is not valid UTF-8");
  EXPECT_EQ(testing::read_file(path), "{}") << "a failed write leaves the old file as it was";
}

}  // namespace
}  // namespace vl::settings
