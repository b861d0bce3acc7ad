/*
 * Tests how an AnswerReader offers the data of an answer body to a DataStreamer, and how it
 * otherwise decodes the body through a callback. A recording streamer counts its take and drop
 * calls, which tells an answer refused before its data was reached from one refused afterwards.
 * The first two tests go through stream; the last goes through decode, which takes the status code
 * along with the body.
 */
#include "gqlapi/graphql_answer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vl::gqlapi {
namespace {

// Takes "data" when it is an object whose "id" is "ok"; notes every call.
class RecordingStreamer final : public DataStreamer {
 public:
  bool take(json::Scanner& data, std::string_view answer) override {
    ++takes;
    answer_seen = std::string(answer);
    if (!data.consume('{') || data.string_token().text != R"("id")" || !data.consume(':')) return false;
    const json::StringToken id = data.string_token();
    // A token's text includes its quotes, so an id of "" passes this check and is refused by the
    // comparison below.
    if (id.text.empty() || !data.consume('}')) return false;
    taken_id = std::string(id.content());
    // With the id "no" the object has been read to its end and is still refused, which gives one
    // take and one drop.
    return taken_id == "ok";
  }
  void drop() override { ++drops; }

  int takes = 0;
  int drops = 0;
  std::string taken_id;
  std::string answer_seen;
};

TEST(AnswerReader, OffersAPlainAnswersDataToTheStreamer) {
  AnswerReader reader;
  std::string body = R"({"data":{"id":"ok"}})"
                     "\n";
  RecordingStreamer streamer;
  EXPECT_TRUE(reader.stream(body, streamer));
  EXPECT_EQ(streamer.takes, 1);
  EXPECT_EQ(streamer.drops, 0);
  EXPECT_EQ(streamer.taken_id, "ok");
  EXPECT_EQ(streamer.answer_seen, body);
  EXPECT_EQ(body, R"({"data":{"id":"ok"}})"
                  "\n");  // read in place, left unchanged
}

// Anything but {"data": …} alone is left to the usual decoding; a streamer
// that took part of it is told to forget it.
TEST(AnswerReader, LeavesOtherAnswersToTheUsualDecoding) {
  struct Case {
    const char* body;
    int takes;
  };
  // The streamer is offered the data before what follows it is read, so a body that starts with
  // {"data": counts one take even when a later "errors" member, a second document or a missing
  // brace spoils it. Where anything else comes first, takes stays 0.
  const Case cases[] = {
      {R"({"data":{"id":"ok"},"errors":[{"message":"m"}]})", 1},
      {R"({"errors":[],"data":{"id":"ok"}})", 0},
      {R"({"Data":{"id":"ok"}})", 0},
      {R"({"data":{"id":"ok"}} {"data":1})", 1},
      {R"({"data":{"id":"no"}})", 1},
      {R"({"data":{"id":"ok"})", 1},  // cut short
      {R"({"data":null})", 1},
      {R"([{"data":{"id":"ok"}}])", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    AnswerReader reader;
    std::string body = c.body;
    RecordingStreamer streamer;
    EXPECT_FALSE(reader.stream(body, streamer)) << c.body;
    EXPECT_EQ(streamer.takes, c.takes) << c.body;
    // The drop comes even when take was never called, so a streamer must accept it with nothing to
    // forget.
    EXPECT_EQ(streamer.drops, 1) << c.body;
  }
}

TEST(AnswerReader, DecodesWithTheUsualErrors) {
  AnswerReader reader;
  std::vector<std::string> seen;
  // The element refers to memory of the parser, so its text is copied out for the checks made
  // after decode returns.
  DataDecoder record = [&](simdjson::dom::element data) {
    seen.emplace_back(simdjson::to_string(data));
    return vl::Status{};
  };
  std::string ok = R"({"errors":[],"data":{"id":"x"}})";
  EXPECT_TRUE(reader.decode(200, ok, record));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], R"({"id":"x"})");

  std::string failed = R"({"data":null,"errors":[{"message":"first"},{"message":"second"}]})";
  auto status = reader.decode(200, failed, record);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "graphql: first");

  std::string gateway = "<html>bad gateway</html>";
  status = reader.decode(502, gateway, record);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "graphql: server returned a non-200 status code: 502");
  EXPECT_EQ(status.error().find<GraphQLError>()->Code(), 502);
}

}  // namespace
}  // namespace vl::gqlapi
