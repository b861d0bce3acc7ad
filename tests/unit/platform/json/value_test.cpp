// The generic value: one word each, texts kept exactly whether held in the
// word or in a block, copies that share and never see each other's changes,
// objects in key order with the last of equal keys, and large containers
// read without holding their elements twice.

#include "platform/json/value.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace vl::json {
namespace {

TEST(Value, IsOneWord) { EXPECT_EQ(sizeof(Value), sizeof(void*)); }

// Texts of up to seven bytes are held in the word, longer ones in a block:
// each reads back exactly, with its kind, on both sides of that edge.
TEST(Value, TextsReadBackExactlyAtEveryLength) {
  for (size_t n = 0; n <= 20; ++n) {
    const std::string text(n, 'x');
    const std::string digits = "1" + std::string(n, '0');
    EXPECT_EQ(Value::string(text).as_string(), text) << n;
    EXPECT_EQ(Value::string(text).kind(), Value::Kind::String) << n;
    EXPECT_EQ(Value::number(digits).number_text(), digits) << n;
    EXPECT_EQ(Value::number(digits).kind(), Value::Kind::Number) << n;
    EXPECT_EQ(Value::raw("[" + text + "]").raw_text(), "[" + text + "]") << n;
  }
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(Value::string(with_nul).as_string(), with_nul);
  EXPECT_FALSE(Value::string("1") == Value::number("1")) << "a text is not the number it spells";
  EXPECT_FALSE(Value::string("12345678") == Value::raw("12345678"));
}

struct KindCase {
  const char* name;
  Value value;
  Value::Kind kind;
};

TEST(Value, EveryKindIsReportedAndOtherKindsReadEmpty) {
  const KindCase cases[] = {
      {"null", Value::null(), Value::Kind::Null},
      {"false", Value::boolean(false), Value::Kind::Bool},
      {"true", Value::boolean(true), Value::Kind::Bool},
      {"empty array", Value::make_array(), Value::Kind::Array},
      {"array", Value::make_array({Value::null()}), Value::Kind::Array},
      {"empty object", Value::make_object(), Value::Kind::Object},
      {"object", Value::make_object({{"k", Value::null()}}), Value::Kind::Object},
      {"short number", Value::integer(-5), Value::Kind::Number},
      {"long number", Value::number("12345678901234567890123"), Value::Kind::Number},
      {"raw", Value::raw("{}"), Value::Kind::Raw},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(c.value.kind(), c.kind) << c.name;
    if (c.kind != Value::Kind::Array) {
      EXPECT_TRUE(c.value.as_array().empty()) << c.name;
    }
    if (c.kind != Value::Kind::Object) {
      EXPECT_TRUE(c.value.as_object().empty()) << c.name;
      EXPECT_EQ(c.value.find("k"), nullptr) << c.name;
    }
    if (c.kind != Value::Kind::String) {
      EXPECT_EQ(c.value.as_string(), "") << c.name;
    }
  }
  EXPECT_TRUE(Value::boolean(true).as_bool());
  EXPECT_FALSE(Value::boolean(false).as_bool());
  EXPECT_FALSE(Value::string("true").as_bool());
}

TEST(Value, CopiesDoNotSeeEachOthersChanges) {
  Value original = Value::make_object({{"list", Value::make_array({Value::integer(1)})}, {"name", Value::string("n")}});
  Value copy = original;
  copy.set("name", Value::string("changed name"));
  copy.set("added", Value::boolean(true));
  Value list_copy = *original.find("list");
  list_copy.as_array().push_back(Value::integer(2));
  EXPECT_EQ(encode(original), R"({"list":[1],"name":"n"})");
  EXPECT_EQ(encode(copy), R"({"added":true,"list":[1],"name":"changed name"})");
  EXPECT_EQ(encode(list_copy), "[1,2]");

  Value moved = std::move(copy);
  EXPECT_EQ(encode(moved), R"({"added":true,"list":[1],"name":"changed name"})");
  moved = original;
  EXPECT_TRUE(moved == original);
  moved = moved;  // NOLINT: assigning a value to itself keeps it
  EXPECT_TRUE(moved == original);
}

TEST(Value, SetKeepsKeysInOrderAndReplacesAnEqualKey) {
  Value object = Value::make_object();
  for (const char* key : {"m", "a", "z", "long key past seven bytes", "b", "a"}) object.set(key, Value::string(key));
  object.set("m", Value::integer(7));
  EXPECT_EQ(encode(object),
            R"({"a":"a","b":"b","long key past seven bytes":"long key past seven bytes","m":7,"z":"z"})");
  ASSERT_NE(object.find("m"), nullptr);
  EXPECT_EQ(object.find("m")->number_text(), "7");
  EXPECT_EQ(object.find("long key past seven bytes")->as_string(), "long key past seven bytes");
  EXPECT_EQ(object.find("c"), nullptr);
  Value not_object = Value::integer(1);
  not_object.set("k", Value::null());
  EXPECT_EQ(encode(not_object), R"({"k":null})");
}

TEST(Value, EqualityLooksIntoContainers) {
  auto make = [](const char* last) {
    return Value::make_object({{"a", Value::make_array({Value::integer(1), Value::string(last)})}});
  };
  EXPECT_TRUE(make("x") == make("x"));
  EXPECT_FALSE(make("x") == make("y"));
  EXPECT_FALSE(Value::make_array() == Value::make_object());
  EXPECT_FALSE(Value::make_object({{"a", Value::null()}}) == Value::make_object({{"b", Value::null()}}));
}

// Objects larger and smaller than what is read into a shared stack first,
// with keys out of order and repeated: the members come out in key order
// and the last of equal keys wins, as a map would have them.
TEST(Value, ReadObjectsOfEverySizeKeepTheLastOfEqualKeys) {
  for (const int members : {1, 3, 1023, 1024, 1025, 5000}) {
    std::string text = "{";
    Value::Object want;
    for (int i = 0; i < members; ++i) {
      const std::string key = "k" + std::to_string((i * 7919) % (members / 2 + 1));
      if (i > 0) text += ",";
      text += "\"" + key + "\":" + std::to_string(i);
      want.insert_or_assign(key, Value::integer(i));
    }
    text += "}";
    auto read = parse(text);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(*read == Value::make_object(want)) << members;
  }
}

TEST(Value, ReadArraysOfEverySizeKeepTheirOrder) {
  for (const int items : {0, 1, 1023, 1024, 1025, 300000}) {
    std::string text = "[";
    for (int i = 0; i < items; ++i) text += (i > 0 ? "," : "") + std::to_string(i);
    text += "]";
    auto read = parse(text);
    ASSERT_TRUE(read) << read.error().message();
    ASSERT_EQ(read->as_array().size(), static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) ASSERT_EQ(read->as_array()[i].number_text(), std::to_string(i)) << i;
    EXPECT_EQ(encode(*read), text);
  }
}

// Containers nested in containers of either sort, closed at every size
// around the shared stack's edge, read back as written.
TEST(Value, NestedContainersOfMixedSizesReadBackAsWritten) {
  std::string text = "[";
  for (int outer = 0; outer < 3; ++outer) {
    if (outer > 0) text += ",";
    text += "{\"list\":[";
    for (int i = 0; i < 1100; ++i) text += (i > 0 ? ",{\"i\":" : "{\"i\":") + std::to_string(i) + ",\"s\":[\"abc\"]}";
    text += "],\"tail\":" + std::to_string(outer) + "}";
  }
  text += "]";
  auto read = parse(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(encode(*read), text);
}

}  // namespace
}  // namespace vl::json
