// Reading the answer envelope: its members in any order, the status table,
// and which error wins when an answer is wrong in more than one way.

#include "gqlapi/graphql_answer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/codec.hpp"

namespace vl::gqlapi {
namespace {

struct Entry {
  std::string id;
  static const json::RecordDesc& describe() {
    static const json::RecordDesc kD = json::record<Entry>("Entry", {json::field<&Entry::id>("id")});
    return kD;
  }
};

// Reads each "data" into an Item, noting the ids read.
struct Reading {
  std::vector<std::string> ids;
  vl::Status operator()(json::Reader& in) {
    Entry item;
    VL_TRY(json::decode(in, item));
    ids.push_back(item.id);
    return {};
  }
};

vl::Status read(long status, const std::string& body, Reading& r) {
  return read_answer(status, body, [&](json::Reader& in) { return r(in); });
}

TEST(ReadAnswer, TakesTheEnvelopesMembersInAnyOrder) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {R"({"data":{"id":"a"}})", {"a"}},
      {R"({"errors":[],"data":{"id":"a"}})", {"a"}},
      {R"({"extensions":{"x":[1,{"y":null}]},"Data":{"id":"a"},"errors":null})", {"a"}},
      {R"({"data":{"id":"a"},"DATA":{"id":"b"}})", {"a", "b"}},
      {R"({"data":null})", {}},
      {R"(null)", {}},
      {R"({"data":{"id":"a"}} {"data": garbage after the answer)", {"a"}},
  };
  for (const auto& [body, ids] : cases) {
    Reading r;
    auto st = read(200, body, r);
    ASSERT_TRUE(st) << body << ": " << st.error().message();
    EXPECT_EQ(r.ids, ids) << body;
  }
}

TEST(ReadAnswer, ErrorsAndStatusesGiveTheirErrors) {
  struct Case {
    long status;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {200, R"({"errors":[{"message":"first","path":["x"]},{"message":"second"}],"data":{"id":"a"}})",
       "graphql: first"},
      {200, R"({"data":{"id":"a"},"errors":[{"message":"late"}]})", "graphql: late"},
      {200, R"({"errors":[{"message":"old"}],"errors":[]})", ""},
      {401, R"({"errors":[{"message":"Unauthorized","errorType":"UnauthorizedException"}]})", "graphql: Unauthorized"},
      {502, "<html>bad gateway</html>", "graphql: server returned a non-200 status code: 502"},
      {500, R"({"data":null})", "graphql: server returned a non-200 status code: 500"},
      {200, "", "decoding response: unexpected end of JSON input"},
      {200, R"({"errors":{}})",
       "decoding response: json: cannot unmarshal object into field \"errors\" of type "
       "[]GraphQLError"},
      {200, R"({"errors":[{"HttpCode":1.5}]})",
       "decoding response: json: cannot unmarshal number into field \"HttpCode\" of type int64"},
      {200, R"([])", "decoding response: json: cannot unmarshal array into graphResponse"},
  };
  for (const auto& c : cases) {
    Reading r;
    auto st = read(c.status, c.body, r);
    if (c.error.empty()) {
      EXPECT_TRUE(st) << c.body;
      continue;
    }
    ASSERT_FALSE(st) << c.body;
    EXPECT_EQ(st.error().message(), c.error) << c.body;
  }
  Reading r;
  auto st = read(401, R"({"errors":[{"message":"m","errorType":"T","HttpCode":403}]})", r);
  ASSERT_FALSE(st);
  const auto* gql = st.error().find<GraphQLError>();
  ASSERT_NE(gql, nullptr);
  EXPECT_EQ(gql->Type(), "T");
  EXPECT_EQ(gql->Code(), 403);
}

// A fault anywhere wins over a type error, and a type error over the
// errors the answer holds, whichever comes first in the text.
TEST(ReadAnswer, AFaultWinsOverATypeErrorWhichWinsOverTheAnswersErrors) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"data":{"id":5},"errors":[{"message":"m"}]})",
       R"(decoding response: json: cannot unmarshal number into field "id" of type string)"},
      {R"({"errors":[{"message":"m"}],"data":{"id":5}})",
       R"(decoding response: json: cannot unmarshal number into field "id" of type string)"},
      {R"({"data":{"id":5},"errors":[{"message":"m"},]})",
       "decoding response: invalid character ']' looking for beginning of value"},
      {R"({"errors":[{"message":1}],"data":{"id":"a"}})",
       "decoding response: json: cannot unmarshal number into field \"message\" of type string"},
  };
  for (const auto& [body, error] : cases) {
    Reading r;
    auto st = read(200, body, r);
    ASSERT_FALSE(st) << body;
    EXPECT_EQ(st.error().message(), error) << body;
    // With another status, an answer that does not decode is the status error.
    st = read(503, body, r);
    ASSERT_FALSE(st) << body;
    EXPECT_EQ(st.error().message(), "graphql: server returned a non-200 status code: 503") << body;
  }
}

}  // namespace
}  // namespace vl::gqlapi
