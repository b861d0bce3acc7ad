// Each sink through the real runner against the scripted service: every
// form of the same answer (members in any order, an "errors" member first
// or last, unknown members, keys in other cases) gives the same bytes as
// reading it whole and printing that, and an answer that turns out bad
// partway fails as reading it whole would, leaving nothing behind.

#include "gqlapi/sink.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gqlapi/gqlapi.hpp"
#include "gqlapi/page_sink.hpp"
#include "support/fake_graphql_server.hpp"

namespace vl::gqlapi {
namespace {

using testing::Reply;

struct Item {
  std::string ID;
  int64_t n = 0;
  std::optional<std::string> note;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc = json::record<Item>(
        "Item", {json::field<&Item::ID>("id"), json::field<&Item::n>("n"), json::field<&Item::note>("note")});
    return kDesc;
  }
};

struct ItemPage {
  json::List<Item> items;
  std::optional<std::string> Next;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc = json::record<ItemPage>(
        "ItemPage", {json::field<&ItemPage::items>("items"), json::field<&ItemPage::Next>("next")});
    return kDesc;
  }
};

struct Log {
  std::string Output;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc = json::record<Log>("Log", {json::field<&Log::Output>("output")});
    return kDesc;
  }
};

// An item in the order the record lists its members, or with its members
// reversed.
std::string item(int i, bool reversed = false) {
  const std::string id = R"("id":"i-)" + std::to_string(i) + R"( <é> \"q\"")";
  const std::string n = R"("n":)" + std::to_string(i * 7);
  const std::string note = i % 2 == 0 ? R"("note":null)" : R"("note":"line\nbreak \u00e9")";
  if (reversed) return "{" + note + "," + n + "," + id + "}";
  return "{" + id + "," + n + "," + note + "}";
}

std::string items(int first, int count, int reversed_at = -1) {
  std::string list = "[";
  for (int i = first; i < first + count; ++i) list += (i > first ? "," : "") + item(i, i == reversed_at);
  return list + "]";
}

// {"data":{"<op>": value}} in one of several forms, all meaning the same.
std::string answer(const std::string& op, const std::string& value, int form = 0) {
  switch (form) {
    case 1:
      return R"({"errors":null,"data":{")" + op + R"(":)" + value + "}}";
    case 2:
      return R"({"data":{"other":[1,{"x":"y"}],")" + op + R"(":)" + value + R"(},"errors":[],"extensions":{}})";
    case 3:
      return R"({"Data":{")" + op + R"(":)" + value + R"(}} trailing text)";
    default:
      return R"({"data":{")" + op + R"(":)" + value + "}}";
  }
}
constexpr int kForms = 4;

// What reading the whole value into `T` and printing it gives.
template <class T>
std::string printed_whole(const std::string& value, T zero) {
  EXPECT_TRUE(json::decode(value, zero));
  std::string out;
  json::Writer w(out, kPrintIndent);
  json::write(w, zero);
  return out + "\n";
}

class SinkTest : public ::testing::Test {
 protected:
  void SetUp() override { api_ = NewAPI(server_.url(), std::make_unique<KeyAuthorizer>("k")); }

  vl::Status run(const std::string& body, Sink& sink, const std::string& op = "items") {
    server_.push(Reply::json(body));
    return api_->Run(Query(op), nullptr, sink);
  }

  testing::FakeGraphQLServer server_;
  std::unique_ptr<GqlApi> api_;
};

TEST_F(SinkTest, PrintedAsReadingTheWholeValueWouldInEveryForm) {
  const std::string values[] = {items(0, 40), items(0, 5, 3), "[]", "null"};
  for (const std::string& value : values) {
    const std::string want = value == "null" ? "[]\n" : printed_whole<json::List<Item>>(value, std::vector<Item>{});
    for (int form = 0; form < kForms; ++form) {
      StringOutput out;
      json::List<Item> result = std::vector<Item>{};
      PrintSink sink(json::ref(result), out);
      ASSERT_TRUE(run(answer("items", value, form), sink)) << value;
      EXPECT_EQ(out.text(), want) << value << " form " << form;
    }
  }
  // A record result, and a sink made for the one call.
  StringOutput out;
  Item one;
  server_.push(Reply::json(answer("items", R"({"note":"n","ID":"a","n":1})")));
  ASSERT_TRUE(api_->Run(Query("items"), nullptr, PrintSink(json::ref(one), out)));
  EXPECT_EQ(out.text(), "{\n    \"id\": \"a\",\n    \"n\": 1,\n    \"note\": \"n\"\n}\n");
}

// A large answer that arrives in small pieces, with pauses between them,
// is read while it arrives: the reading thread catches up and waits for
// more time and again, and is woken as pieces come and at the end. It is
// printed as the same answer sent at once; one that turns out bad at its
// end prints nothing.
TEST_F(SinkTest, AnAnswerArrivingInSmallPiecesPrintsAsOneSentAtOnce) {
  const std::string body = answer("items", items(0, 6000));
  ASSERT_GT(body.size(), 256u * 1024);  // large enough to be read while it arrives
  const std::string want = printed_whole<json::List<Item>>(items(0, 6000), std::vector<Item>{});
  for (const bool in_pieces : {false, true}) {
    StringOutput out;
    json::List<Item> result = std::vector<Item>{};
    PrintSink sink(json::ref(result), out);
    const Reply reply = Reply::json(body);
    server_.push(in_pieces ? reply.in_pieces(7 * 1024, std::chrono::milliseconds(1)) : reply);
    ASSERT_TRUE(api_->Run(Query("items"), nullptr, sink)) << in_pieces;
    EXPECT_TRUE(out.text() == want) << in_pieces;
  }
  std::string late = body;
  late.insert(late.size() - 1, R"(,"errors":[{"message":"late"}])");
  StringOutput out;
  json::List<Item> result = std::vector<Item>{};
  PrintSink sink(json::ref(result), out);
  server_.push(Reply::json(late).in_pieces(7 * 1024, std::chrono::milliseconds(1)));
  auto status = api_->Run(Query("items"), nullptr, sink);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "request failed: late");
  EXPECT_EQ(out.text(), "");
}

// Of a list that comes twice, the last prints; a null list prints as the
// result it leaves.
TEST_F(SinkTest, TheLastOfARepeatedListPrints) {
  StringOutput out;
  json::List<Item> result = std::vector<Item>{};
  PrintSink sink(json::ref(result), out);
  ASSERT_TRUE(run(R"({"data":{"items":)" + items(0, 3) + R"(,"Items":)" + items(7, 2) + "}}", sink));
  EXPECT_EQ(out.text(), printed_whole<json::List<Item>>(items(7, 2), std::vector<Item>{}));
}

TEST_F(SinkTest, PrintingAnAnswerRefusedLatePrintsNothing) {
  const std::string bodies[] = {
      R"({"data":{"items":)" + items(0, 20) + R"(},"errors":[{"message":"late"}]})",
      R"({"errors":[{"message":"late"}],"data":{"items":)" + items(0, 20) + "}}",
  };
  for (const std::string& body : bodies) {
    StringOutput out;
    json::List<Item> result = std::vector<Item>{};
    PrintSink sink(json::ref(result), out);
    auto status = run(body, sink);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "request failed: late");
    EXPECT_EQ(out.text(), "");
  }
  // A fault after the list: nothing printed either.
  StringOutput out;
  json::List<Item> result = std::vector<Item>{};
  PrintSink sink(json::ref(result), out);
  auto status = run(R"({"data":{"items":)" + items(0, 20) + R"(},"errors":[}]})", sink);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(),
            "request failed: decoding response: invalid character '}' looking for beginning of value");
  EXPECT_EQ(out.text(), "");
}

// Each element is read into a fresh value: nothing of the one before
// shows in the next.
TEST_F(SinkTest, ElementsAreHandedOnFreshAndInOrderInEveryForm) {
  const std::string odd = R"([{"n":1,"id":"reversed","note":"x"},{"i\u0064":"escaped key","n":2},)"
                          R"({"id":"once","id":"twice","n":3},{"ID":"upper","N":4,"extra":{"deep":[1,2.5,null,true]}},)"
                          R"({"id":"last","note":"x"}])";
  const std::vector<std::string> want = {R"({"id":"reversed","n":1,"note":"x"})",
                                         R"({"id":"escaped key","n":2,"note":null})",
                                         R"({"id":"twice","n":3,"note":null})", R"({"id":"upper","n":4,"note":null})",
                                         R"({"id":"last","n":0,"note":"x"})"};
  for (int form = 0; form < kForms; ++form) {
    std::vector<std::string> used;
    ElementSink<Item> sink([&](const Item& i) { used.push_back(json::encode(i)); }, [&] { used.clear(); });
    ASSERT_TRUE(run(answer("items", odd, form), sink)) << form;
    EXPECT_EQ(used, want) << form;
  }
}

// An answer that turns out bad after some elements were handed on: they
// are forgotten, and the answer fails with its error.
TEST_F(SinkTest, ElementsOfAnAnswerRefusedLateAreForgotten) {
  std::vector<std::string> used;
  int forgotten = 0;
  ElementSink<Item> sink([&](const Item& i) { used.push_back(i.ID); },
                         [&] {
                           ++forgotten;
                           used.clear();
                         });
  auto status = run(R"({"data":{"items":)" + items(0, 5) + R"(},"errors":[{"message":"late"}]})", sink);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "request failed: late");
  EXPECT_EQ(forgotten, 1);
  EXPECT_TRUE(used.empty());

  std::string bad = items(0, 3);
  bad.insert(bad.size() - 1, R"(,{"id":"x","n":"seven"})");
  for (int form = 0; form < kForms; ++form) {
    used.clear();
    ElementSink<Item> again([&](const Item& i) { used.push_back(i.ID); }, [&] { used.clear(); });
    auto refused = run(answer("items", bad, form), again);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              R"(request failed: decoding response: json: cannot unmarshal string into field "items.n" of type int64)");
    EXPECT_TRUE(used.empty());
  }
}

TEST_F(SinkTest, RawTextWrittenTheSameInEveryForm) {
  const std::pair<std::string, std::string> values[] = {
      {R"({"output":"first line\nsecond \u00e9 \"q\" \\ end"})", "first line\nsecond \xc3\xa9 \"q\" \\ end\n"},
      {R"({"output":"plain"})", "plain\n"},
      {R"({"output":null})", "\n"},
      {R"({"other":1,"OUTPUT":"folded"})", "folded\n"},
      {"{}", "\n"},
      {"null", "\n"}};
  for (const auto& [value, want] : values) {
    for (int form = 0; form < kForms; ++form) {
      StringOutput out;
      Log log;
      TextSink sink(log, &Log::Output, out);
      ASSERT_TRUE(run(answer("log", value, form), sink, "log")) << value;
      EXPECT_EQ(out.text(), want) << value << " form " << form;
    }
  }
}

// Three pages read with one sink, in every form, with an item out of order
// and the page's members in another order: one array of every item.
TEST_F(SinkTest, PagesPrintedAsOneArrayInEveryForm) {
  auto page = [](int k, int form) {
    const std::string list = items(k * 5, 5, k * 5 + 3);
    const std::string next = k < 2 ? R"("t-)" + std::to_string(k) + "\"" : std::string("null");
    const std::string value = form % 2 == 0 ? R"({"items":)" + list + R"(,"next":)" + next + "}"
                                            : R"({"NEXT":)" + next + R"(,"extra":[{}],"Items":)" + list + "}";
    return answer("page", value, form);
  };
  std::string all = "[";
  for (int k = 0; k < 3; ++k) {
    const std::string list = items(k * 5, 5, k * 5 + 3);
    all += (k > 0 ? "," : "") + list.substr(1, list.size() - 2);
  }
  all += "]";
  const std::string expected = printed_whole<json::List<Item>>(all, std::vector<Item>{});
  for (int form = 0; form < kForms; ++form) {
    SCOPED_TRACE("form " + std::to_string(form));
    StringOutput out;
    PageSink pages(&ItemPage::items, out);
    std::vector<std::string> tokens;
    for (int k = 0;; ++k) {
      ASSERT_TRUE(run(page(k, form), pages, "page"));
      EXPECT_EQ(pages.count(), static_cast<size_t>(5 * (k + 1)));
      EXPECT_TRUE(!pages.page().items || pages.page().items->empty()) << "the page holds no elements";
      if (!pages.page().Next) break;
      tokens.push_back(*pages.page().Next);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"t-0", "t-1"}));
    EXPECT_EQ(out.text(), "");  // nothing before the last page is in
    ASSERT_TRUE(pages.print());
    EXPECT_EQ(out.text(), expected);
  }
}

TEST_F(SinkTest, PagesWithoutElementsPrintNull) {
  StringOutput out;
  PageSink pages(&ItemPage::items, out);
  ASSERT_TRUE(run(answer("page", R"({"items":[],"next":"t"})"), pages, "page"));
  ASSERT_TRUE(run(answer("page", R"({"items":null,"next":null})"), pages, "page"));
  ASSERT_TRUE(pages.print());
  EXPECT_EQ(out.text(), "null\n");
}

// A page whose list comes twice keeps the last; a page tried again after an
// unauthorized answer keeps only what the second answer held.
TEST_F(SinkTest, APageKeepsOnlyTheElementsItsAcceptedAnswerHolds) {
  StringOutput out;
  PageSink pages(&ItemPage::items, out);
  ASSERT_TRUE(run(answer("page", R"({"items":)" + items(0, 2) + R"(,"next":"t"})"), pages, "page"));
  ASSERT_TRUE(run(answer("page", R"({"items":)" + items(50, 4) + R"(,"items":)" + items(2, 1) + R"(,"next":"u"})"),
                  pages, "page"));
  server_.push(Reply::json(R"({"data":{"page":{"items":)" + items(70, 3) +
                           R"(}},"errors":[{"message":"Unauthorized","errorType":"UnauthorizedException"}]})"));
  server_.push(Reply::json(answer("page", R"({"items":)" + items(3, 1) + "}")));
  ASSERT_TRUE(api_->Run(Query("page"), nullptr, pages));
  EXPECT_EQ(pages.count(), 4u);
  ASSERT_TRUE(pages.print());
  EXPECT_EQ(out.text(), printed_whole<json::List<Item>>(items(0, 4), std::vector<Item>{}));
}

// A page refused in its later part fails the listing with the usual
// error, and nothing is printed.
TEST_F(SinkTest, APageRefusedInItsLaterPartFailsTheListing) {
  StringOutput out;
  PageSink pages(&ItemPage::items, out);
  ASSERT_TRUE(run(answer("page", R"({"items":)" + items(0, 5) + R"(,"next":"t"})"), pages, "page"));
  std::string bad = items(5, 5);
  bad.insert(bad.size() - 1, R"(,{"id":"x","n":"seven"})");
  auto status = run(answer("page", R"({"items":)" + bad + R"(,"next":null})"), pages, "page");
  ASSERT_FALSE(status);
  EXPECT_EQ(
      status.error().message(),
      R"(request failed: decoding response: json: cannot unmarshal string into field "page.items.n" of type int64)");
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace vl::gqlapi
