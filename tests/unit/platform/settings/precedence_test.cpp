// Which layer decides the value of a key: set > flag given > non-empty
// environment > file > flag default.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/settings/store.hpp"
#include "settings_test_util.hpp"

namespace vl::settings {
namespace {

using testing::FakeEnv;
using testing::FakeFlag;
using testing::TempDir;

// One row: what each layer offers, and the value and layer that must win. In `flag` and `env`,
// nullopt means the layer offers nothing, while "" means it is present but empty; the two layers
// treat that empty text differently.
struct PrecedenceCase {
  const char* name;
  std::optional<std::string> flag;  // given on the command line, with this text
  std::optional<std::string> env;   // MD_CUSTOMER_ID
  std::string file;                 // the settings file
  std::string expected;
  Layer layer;
};

const PrecedenceCase kCases[] = {
    {"flag_beats_env_and_file", "A", "B", "customer-id: C\n", "A", Layer::Flag},
    {"env_beats_file", std::nullopt, "B", "customer-id: C\n", "B", Layer::Env},
    {"file_beats_default", std::nullopt, std::nullopt, "customer-id: C\n", "C", Layer::File},
    {"default_when_nothing_else", std::nullopt, std::nullopt, "", "D", Layer::Default},
    {"empty_env_is_ignored", std::nullopt, "", "customer-id: C\n", "C", Layer::File},
    {"empty_env_falls_to_default", std::nullopt, "", "", "D", Layer::Default},
    {"empty_flag_value_counts_as_given", "", "B", "customer-id: C\n", "", Layer::Flag},
    {"null_in_file_is_absent", std::nullopt, std::nullopt, "customer-id:\n", "D", Layer::Default},
    {"tilde_in_file_is_absent", std::nullopt, std::nullopt, "customer-id: ~\n", "D", Layer::Default},
    {"null_word_in_file_is_absent", std::nullopt, std::nullopt, "customer-id: null\n", "D", Layer::Default},
    {"empty_quoted_text_is_present", std::nullopt, std::nullopt, "customer-id: \"\"\n", "", Layer::File},
    {"empty_single_quoted_text_is_present", std::nullopt, std::nullopt, "customer-id: ''\n", "", Layer::File},
    {"number_read_as_written", std::nullopt, std::nullopt, "customer-id: 12345\n", "12345", Layer::File},
    {"float_read_as_written", std::nullopt, std::nullopt, "customer-id: 1.50\n", "1.50", Layer::File},
    {"hex_read_as_written", std::nullopt, std::nullopt, "customer-id: 0x1F\n", "0x1F", Layer::File},
    {"bool_read_as_written", std::nullopt, std::nullopt, "customer-id: yes\n", "yes", Layer::File},
    {"quoted_null_word_is_text", std::nullopt, std::nullopt, "customer-id: \"null\"\n", "null", Layer::File},
    {"upper_case_key_in_file", std::nullopt, std::nullopt, "CUSTOMER-ID: C\n", "C", Layer::File},
    {"mixed_case_key_in_file", std::nullopt, std::nullopt, "Customer-Id: C\n", "C", Layer::File},
    {"later_duplicate_key_wins", std::nullopt, std::nullopt, "customer-id: C1\nCUSTOMER-ID: C2\n", "C2", Layer::File},
    {"list_in_file_reads_empty", std::nullopt, std::nullopt, "customer-id: [a, b]\n", "", Layer::File},
    {"json_document_is_yaml", std::nullopt, std::nullopt, "{\"customer-id\": \"J\"}", "J", Layer::File},
};

class PrecedenceTest : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(PrecedenceTest, FirstLayerWithAValueDecides) {
  const PrecedenceCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("config.yml");
  testing::write_file(path, c.file);
  FakeEnv env;
  if (c.env) env.vars["MD_CUSTOMER_ID"] = *c.env;
  // A flag that is not given holds the text "", but its binding then answers with D, so this "" is
  // never seen as a value.
  FakeFlag flag{c.flag.has_value(), c.flag.value_or(""), "D"};

  // The store keeps callables that point at `env` and `flag`, so both are declared before it and
  // outlive it.
  Store store(env.getenv());
  store.set_env_key_replacer("-", "_");
  store.set_env_prefix("MD");
  store.bind_flag("customer-id", flag.binding());
  store.set_config_type("yaml");
  store.set_config_file(path);
  store.automatic_env();
  // The part after << runs only when the assertion fails; it then reads the file a second time to
  // get at the error text.
  ASSERT_TRUE(store.read_in_config()) << store.read_in_config().error().message();

  const Lookup found = store.find("customer-id");
  EXPECT_EQ(found.value, c.expected);
  EXPECT_EQ(found.layer, c.layer);
  EXPECT_EQ(store.get_string("CUSTOMER-ID"), c.expected) << "keys are matched without regard to case";
}

INSTANTIATE_TEST_SUITE_P(Layers, PrecedenceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One bound key, api-key, with the default `builtin` and a flag that is not given. Automatic
// environment reading is left off, so a test that wants variables to count has to call
// automatic_env() itself.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : store_(env_.getenv()) {
    store_.set_env_key_replacer("-", "_");
    store_.set_env_prefix("MD");
    store_.bind_flag("api-key", flag_.binding());
  }

  // Declaration order matters: store_ is built from env_ and calls back into env_ and flag_, so it
  // must be constructed last and destroyed first.
  FakeEnv env_;
  FakeFlag flag_{false, "", "builtin"};
  Store store_;
};

TEST_F(StoreTest, SetValueWinsOverEveryLayer) {
  env_.vars["MD_API_KEY"] = "from-env";
  // The binding reads flag_ at the moment of a lookup, so changes made after bind_flag() still
  // take effect.
  flag_.given = true;
  flag_.text = "from-flag";
  store_.automatic_env();
  store_.Set("API-KEY", "set");
  EXPECT_EQ(store_.find("api-key").value, "set");
  EXPECT_EQ(store_.find("api-key").layer, Layer::Set);
}

// The variable is there from the start, yet the flag default answers until automatic_env() is
// called.
TEST_F(StoreTest, EnvironmentIsReadOnlyAfterAutomaticEnv) {
  env_.vars["MD_API_KEY"] = "from-env";
  EXPECT_EQ(store_.get_string("api-key"), "builtin");
  store_.automatic_env();
  EXPECT_EQ(store_.get_string("api-key"), "from-env");
}

TEST_F(StoreTest, EnvironmentIsReadOnlyForKnownKeys) {
  env_.vars["MD_CONFIG"] = "x";
  env_.vars["MD_LOG_LEVEL"] = "debug";
  store_.automatic_env();
  // Neither key is bound, set or in a file, so MD_CONFIG and MD_LOG_LEVEL are not consulted even
  // though both exist.
  EXPECT_EQ(store_.find("config").layer, Layer::None);
  EXPECT_EQ(store_.get_string("log-level"), "");
}

TEST_F(StoreTest, EnvironmentNames) {
  EXPECT_EQ(store_.env_name("customer-id"), "MD_CUSTOMER_ID");
  EXPECT_EQ(store_.env_name("OAuth-Client-ID"), "MD_OAUTH_CLIENT_ID");
  // With no prefix and no replacer the name is only upper-cased and the dash stays.
  Store bare;
  EXPECT_EQ(bare.env_name("api-host"), "API-HOST");
}

TEST_F(StoreTest, IsSetIgnoresTheFlagDefault) {
  EXPECT_FALSE(store_.is_set("api-key"));
  EXPECT_EQ(store_.get_string("api-key"), "builtin");
  // The text of flag_ is still "", so giving the flag turns the value from `builtin` into an empty
  // one that counts as set.
  flag_.given = true;
  EXPECT_TRUE(store_.is_set("api-key"));
  EXPECT_EQ(store_.get_string("api-key"), "");
}

TEST_F(StoreTest, UnknownKeyReadsEmpty) {
  EXPECT_EQ(store_.find("nothing").layer, Layer::None);
  EXPECT_EQ(store_.get_string("nothing"), "");
}

}  // namespace
}  // namespace vl::settings
