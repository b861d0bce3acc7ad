// What of a settings file survives being read and written back: the first
// document's values, in lower case, with layout, comments and alias names
// lost. Whatever else the file holds is noted, so that it is never written
// over unseen.

#include <string>

#include <gtest/gtest.h>

#include "platform/settings/store.hpp"
#include "platform/settings/yaml_reader.hpp"
#include "settings_test_util.hpp"

namespace vl::settings {
namespace {

using testing::TempDir;

// Feeds small YAML texts to the reader and compares the note it leaves in not_kept with what
// writing the text back would lose. The table pairs a text with the beginning of its note, and the
// parameterized test runs once per row. The tests after it cover what the table cannot: that a
// Store answers from the first document and replaces its note on the next read, and how a null tag
// arrives as a value.
struct KeptCase {
  const char* name;
  std::string content;
  // The beginning of the note; empty when everything is kept.
  std::string not_kept;
};

const KeptCase kKeptCases[] = {
    {"plain_mapping", "a: 1\nb: text\n", ""},
    {"leading_marker", "---\na: 1\n", ""},
    {"markers_around_one_document", "---\na: 1\n...\n", ""},
    {"directive", "%YAML 1.2\n---\na: 1\n", ""},
    {"final_empty_document", "a: 1\n---\n", ""},
    {"final_null_document", "a: 1\n--- ~\n", ""},
    {"comment_after_end", "a: 1\n...\n# notes\n", ""},
    {"comments", "# head\na: 1 # tail\n", ""},
    {"aliases", "a: &x {k: 1}\nb: *x\n", ""},
    {"standard_tags", "a: !!str 5\nb: ! x\nc: !!map {k: v}\nd: !!seq [1]\ne: !!null\n", ""},
    {"second_document", "a: 1\n---\nb: 2\n", "line 3, column 1: a second document, which is not read"},
    {"text_after_end_marker", "a: 1\n...\nfree text, not YAML at all\n",
     "line 3, column 1: a second document, which is not read"},
    {"unparsable_text_after_end_marker", "a: 1\n...\n- [\n",
     "line 4, column 1: text after the first document that does not parse: "},
    {"settings_in_the_second_of_two", "---\n---\na: 1\n", "line 3, column 1: a second document, which is not read"},
    {"key_repeated_in_another_case", "foo: 1\nFOO: 2\n",
     "line 2, column 1: the key \"FOO\" repeats an earlier key (keys are matched without regard to case), which "
     "would not be written back"},
    {"nested_key_repeated", "x:\n  a: 1\n  a: 2\n", "line 3, column 3: the key \"a\" repeats an earlier key"},
    {"typed_scalar", "a: !!int 5\n", "line 1, column 4: the tag \"tag:yaml.org,2002:int\" would not be written back"},
    {"own_tag", "a: !secret x\n", "line 1, column 4: the tag \"!secret\" would not be written back"},
    {"tagged_document", "!custom {a: 1}\n", "line 1, column 1: the tag \"!custom\" would not be written back"},
    {"set", "a: !!set {x, y}\n", "line 1, column 4: the tag \"tag:yaml.org,2002:set\" would not be written back"},
    {"tagged_key", "!x k: v\n", "line 1, column 1: the tag \"!x\" would not be written back"},
    {"null_tag_on_text", "a: !!null x\n", "line 1, column 4: the tag \"tag:yaml.org,2002:null\""},
};

class ContentKeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(ContentKeptTest, SaysWhatWritingBackWouldLose) {
  const KeptCase& c = GetParam();
  auto read = read_config_yaml(c.content);
  // Reading succeeds even where the text after the first document does not parse: such a loss is a
  // note, not an error.
  ASSERT_TRUE(read) << read.error().message();
  // Any text starts with the empty string, so starts_with would let a stray note pass; a case
  // without a note needs the exact comparison.
  if (c.not_kept.empty()) {
    EXPECT_EQ(read->not_kept, "");
  } else {
    EXPECT_TRUE(read->not_kept.starts_with(c.not_kept)) << read->not_kept;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ContentKeptTest, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContentKept, TheFirstDocumentIsStillReadAndANoteDoesNotOutliveTheNextRead) {
  TempDir dir;
  const std::string path = dir.file("config.yml");
  testing::write_file(path, "api-host: first\n...\napi-host: second\nextra: lost\n");
  Store store;
  store.set_config_file(path);
  ASSERT_TRUE(store.read_in_config());
  EXPECT_EQ(store.get_string("api-host"), "first");
  EXPECT_EQ(store.find("extra").layer, Layer::None);
  EXPECT_EQ(store.content_not_kept(), "line 3, column 1: a second document, which is not read");
  EXPECT_FALSE(store.unread_file_error()) << "the file was read";

  // The same Store reads the same path again, so a note kept from the first read would show here.
  testing::write_file(path, "api-host: only\n");
  ASSERT_TRUE(store.read_in_config());
  EXPECT_EQ(store.content_not_kept(), "");
}

TEST(ContentKept, NullTagReadsAsNull) {
  auto read = read_config_yaml("a: !!null\n");
  ASSERT_TRUE(read);
  // Checked with ASSERT because the next line indexes the first setting.
  ASSERT_EQ(read->settings.size(), 1U);
  EXPECT_EQ(read->settings[0].value.kind, Node::Kind::Null) << "a null value counts as absent";
}

}  // namespace
}  // namespace vl::settings
