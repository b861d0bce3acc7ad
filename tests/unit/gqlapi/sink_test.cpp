// Each sink through the real runner against the scripted service: the fast
// path (a plain answer) and the fallback (any other form of the same answer)
// give the same bytes, and an answer that turns out bad partway fails as
// reading it whole would, leaving nothing behind.

#include "gqlapi/sink.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gqlapi/gqlapi.hpp"
#include "gqlapi/page_sink.hpp"
#include "platform/net/module_loader.hpp"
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

// An item in the order the record lists its members (plain), or with its
// members reversed, which only the usual reading takes.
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

// {"data":{"<op>": value}} alone, or with an "errors" member first, which
// makes the same answer other than plain.
std::string answer(const std::string& op, const std::string& value, bool plain = true) {
  return std::string(plain ? "{" : R"({"errors":null,)") + R"("data":{")" + op + R"(":)" + value + "}}";
}

class SinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { net::set_module_path(VL_NET_MODULE_PATH); }

  void SetUp() override { api_ = NewAPI(server_.url(), std::make_unique<KeyAuthorizer>("k")); }

  vl::Status run(const std::string& body, Sink& sink, const std::string& op = "items") {
    server_.push(Reply::json(body));
    return api_->Run(Query(op), nullptr, sink);
  }

  testing::FakeGraphQLServer server_;
  std::unique_ptr<GqlApi> api_;
};

TEST_F(SinkTest, PrintedTheSameByEitherPath) {
  const std::string values[] = {items(0, 40), "[]", "null"};
  for (const std::string& value : values) {
    std::string printed[2];
    for (const bool plain : {true, false}) {
      StringOutput out;
      json::List<Item> result = std::vector<Item>{};
      PrintSink sink(json::ref(result), out);
      ASSERT_TRUE(run(answer("items", value, plain), sink)) << value;
      // A null value is left to the usual printing of the result as it started.
      EXPECT_EQ(sink.streamed(), plain && value != "null") << value;
      printed[plain ? 0 : 1] = out.text();
    }
    EXPECT_EQ(printed[0], printed[1]) << value;
  }
  // A sink made for the one call.
  StringOutput out;
  json::List<Item> result = std::vector<Item>{};
  server_.push(Reply::json(answer("items", R"([{"id":"a","n":1,"note":null}])")));
  ASSERT_TRUE(api_->Run(Query("items"), nullptr, PrintSink(json::ref(result), out)));
  EXPECT_EQ(out.text(), "[\n    {\n        \"id\": \"a\",\n        \"n\": 1,\n        \"note\": null\n    }\n]\n");
}

// A large answer that arrives in small pieces, with pauses between them,
// is read while it arrives: the reading thread catches up and waits for
// more time and again, and is woken as pieces come and at the end. It is
// printed as the same answer sent at once.
TEST_F(SinkTest, AnAnswerArrivingInSmallPiecesPrintsAsOneSentAtOnce) {
  const std::string body = answer("items", items(0, 6000));
  ASSERT_GT(body.size(), 256u * 1024);  // large enough to be read while it arrives
  std::string printed[2];
  for (const bool in_pieces : {false, true}) {
    StringOutput out;
    json::List<Item> result = std::vector<Item>{};
    PrintSink sink(json::ref(result), out);
    const Reply reply = Reply::json(body);
    server_.push(in_pieces ? reply.in_pieces(7 * 1024, std::chrono::milliseconds(1)) : reply);
    ASSERT_TRUE(api_->Run(Query("items"), nullptr, sink)) << in_pieces;
    EXPECT_TRUE(sink.streamed()) << in_pieces;
    printed[in_pieces ? 1 : 0] = out.text();
  }
  EXPECT_EQ(printed[1], printed[0]);
  EXPECT_TRUE(printed[0].starts_with("[\n    {\n        \"id\": \"i-0 ")) << printed[0].substr(0, 40);
}

TEST_F(SinkTest, PrintingAnAnswerRefusedLatePrintsNothing) {
  StringOutput out;
  json::List<Item> result = std::vector<Item>{};
  PrintSink sink(json::ref(result), out);
  const std::string body = R"({"data":{"items":)" + items(0, 20) + R"(},"errors":[{"message":"late"}]})";
  auto status = run(body, sink);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "request failed: late");
  EXPECT_EQ(out.text(), "");
}

TEST_F(SinkTest, ElementsHandedOnTheSameByEitherPath) {
  std::vector<std::string> seen[2];
  for (const bool plain : {true, false}) {
    std::vector<std::string>& used = seen[plain ? 0 : 1];
    ElementSink<Item> sink([&](const Item& i) { used.push_back(json::encode(i)); }, [&] { used.clear(); });
    ASSERT_TRUE(run(answer("items", items(0, 30), plain), sink));
    EXPECT_EQ(sink.streamed(), plain);
  }
  ASSERT_EQ(seen[0].size(), 30u);
  EXPECT_EQ(seen[0], seen[1]);
}

// The sink's user hears once how many elements to expect, before most of
// them come: estimated from the answer's length on the fast path, counted
// on the usual one. A short list is not estimated.
TEST_F(SinkTest, ElementsAreExpectedOnceBeforeMostCome) {
  for (const bool plain : {true, false}) {
    size_t used = 0;
    std::vector<std::pair<size_t, size_t>> expected;  // (elements, elements used by then)
    ElementSink<Item> sink([&](const Item&) { ++used; }, [&] { used = 0; },
                           [&](size_t n) { expected.emplace_back(n, used); });
    ASSERT_TRUE(run(answer("items", items(0, 1000), plain), sink));
    ASSERT_EQ(used, 1000u);
    ASSERT_EQ(expected.size(), 1u) << plain;
    if (plain) {
      EXPECT_NEAR(static_cast<double>(expected[0].first), 1000.0, 50.0);
      EXPECT_EQ(expected[0].second, 64u);
    } else {
      EXPECT_EQ(expected[0], std::make_pair(size_t{1000}, size_t{0}));
    }
  }
  size_t calls = 0;
  ElementSink<Item> sink([](const Item&) {}, [] {}, [&](size_t) { ++calls; });
  ASSERT_TRUE(run(answer("items", items(0, 63)), sink));
  EXPECT_EQ(calls, 0u);
}

// Elements in forms other than plain, among plain ones, are each read the
// usual way and the answer still streams: the same elements either way.
TEST_F(SinkTest, ElementsInOtherFormsAreHandedOnAsReadingThemWholeGives) {
  const std::string odd = R"([{"n":1,"id":"reversed"},{"i\u0064":"escaped key","n":2},)"
                          R"({"id":"once","id":"twice","n":3},{"ID":"upper","N":4,"extra":{"deep":[1,2.5,null,true]}},)"
                          R"({"id":"last","note":"x"}])";
  std::vector<std::string> seen[2];
  for (const bool plain : {true, false}) {
    std::vector<std::string>& used = seen[plain ? 0 : 1];
    ElementSink<Item> sink([&](const Item& i) { used.push_back(json::encode(i)); }, [&] { used.clear(); });
    ASSERT_TRUE(run(answer("items", odd, plain), sink));
    EXPECT_EQ(sink.streamed(), plain);
  }
  EXPECT_EQ(seen[0], seen[1]);
  ASSERT_EQ(seen[0].size(), 5u);
  EXPECT_EQ(seen[0][1], R"({"id":"escaped key","n":2,"note":null})");
  EXPECT_EQ(seen[0][2], R"({"id":"twice","n":3,"note":null})");
}

// A plain answer that turns out otherwise partway: the elements already
// handed on are forgotten, and the answer is read whole, with its error.
TEST_F(SinkTest, ElementsOfAnAnswerRefusedLateAreForgotten) {
  std::vector<std::string> used;
  int forgotten = 0;
  ElementSink<Item> sink([&](const Item& i) { used.push_back(i.ID); },
                         [&] {
                           ++forgotten;
                           used.clear();
                         });
  const std::string body = R"({"data":{"items":)" + items(0, 5) + R"(},"errors":[{"message":"late"}]})";
  auto status = run(body, sink);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "request failed: late");
  EXPECT_EQ(forgotten, 1);
  EXPECT_TRUE(used.empty());

  // An element the usual reading refuses: the same error either way.
  std::string bad = items(0, 3);
  bad.insert(bad.size() - 1, R"(,{"id":"x","n":"seven"})");
  std::string errors[2];
  for (const bool plain : {true, false}) {
    used.clear();
    ElementSink<Item> again([&](const Item& i) { used.push_back(i.ID); }, [&] { used.clear(); });
    auto refused = run(answer("items", bad, plain), again);
    ASSERT_FALSE(refused);
    errors[plain ? 0 : 1] = refused.error().message();
    EXPECT_TRUE(used.empty());
  }
  EXPECT_EQ(errors[0], errors[1]);
}

TEST_F(SinkTest, RawTextWrittenTheSameByEitherPath) {
  const std::string values[] = {R"({"output":"first line\nsecond \u00e9 \"q\" \\ end"})", R"({"output":"plain"})",
                                R"({"output":null})", "{}", "null"};
  for (const std::string& value : values) {
    std::string written[2];
    for (const bool plain : {true, false}) {
      StringOutput out;
      Log log;
      TextSink sink(log, &Log::Output, out);
      ASSERT_TRUE(run(answer("log", value, plain), sink, "log")) << value;
      EXPECT_EQ(sink.streamed(), plain) << value;
      written[plain ? 0 : 1] = out.text();
    }
    EXPECT_EQ(written[0], written[1]) << value;
  }
  StringOutput out;
  Log log;
  server_.push(Reply::json(answer("log", R"({"output":"a\tb"})")));
  ASSERT_TRUE(api_->Run(Query("log"), nullptr, TextSink(log, &Log::Output, out)));
  EXPECT_EQ(out.text(), "a\tb\n");
}

// Three pages read with one sink: in plain form (the first items of a page,
// up to the fetching thread's share, written by that thread, the rest by the
// other), with an item past the first two out of order (the other thread
// reads that part the usual way), and with every page other than plain;
// with shares from none of a page's five items to more than all of them.
TEST_F(SinkTest, PagesPrintedTheSameByEveryPath) {
  enum Form { Plain, LateItemReordered, Other };
  auto page = [](int k, Form form) {
    std::string value = R"({"items":)" + items(k * 5, 5, form == LateItemReordered ? k * 5 + 3 : -1) + R"(,"next":)" +
                        (k < 2 ? R"("t-)" + std::to_string(k) + "\"" : std::string("null")) + "}";
    return answer("page", value, form != Other);
  };
  json::List<Item> all = std::vector<Item>{};
  for (int i = 0; i < 15; ++i)
    all->push_back(Item{"i-" + std::to_string(i) + R"( <é> "q")", i * 7,
                        i % 2 == 0 ? std::nullopt : std::optional<std::string>("line\nbreak é")});
  std::string expected;
  json::Writer w(expected, 4);
  json::write(w, all);
  expected += '\n';
  for (const size_t share : {0, 2, 5, 7}) {
    for (const Form form : {Plain, LateItemReordered, Other}) {
      SCOPED_TRACE("share " + std::to_string(share) + ", form " + std::to_string(form));
      StringOutput out;
      PageSink pages(&ItemPage::items, out, share);
      std::vector<std::string> tokens;
      for (int k = 0;; ++k) {
        ASSERT_TRUE(run(page(k, form), pages, "page"));
        EXPECT_EQ(pages.streamed(), form != Other);
        EXPECT_EQ(pages.count(), static_cast<size_t>(5 * (k + 1)));
        if (!pages.page().Next) break;
        tokens.push_back(*pages.page().Next);
      }
      EXPECT_EQ(tokens, (std::vector<std::string>{"t-0", "t-1"}));
      ASSERT_TRUE(pages.wait());
      EXPECT_EQ(out.text(), "");  // nothing before the last page is in
      ASSERT_TRUE(pages.print());
      EXPECT_EQ(out.text(), expected);
    }
  }
}

TEST_F(SinkTest, PagesWithoutElementsPrintNull) {
  StringOutput out;
  PageSink pages(&ItemPage::items, out, 2);
  ASSERT_TRUE(run(answer("page", R"({"items":[],"next":"t"})"), pages, "page"));
  ASSERT_TRUE(run(answer("page", R"({"items":null,"next":null})"), pages, "page"));
  ASSERT_TRUE(pages.wait());
  ASSERT_TRUE(pages.print());
  EXPECT_EQ(out.text(), "null\n");
}

// The part of a plain page the other thread reads turns out bad: the
// listing fails with the usual error, and nothing is printed.
TEST_F(SinkTest, APageRefusedInItsLaterPartFailsTheListing) {
  StringOutput out;
  PageSink pages(&ItemPage::items, out, 2);
  std::string bad = items(0, 5);
  bad.insert(bad.size() - 1, R"(,{"id":"x","n":"seven"})");
  ASSERT_TRUE(run(answer("page", R"({"items":)" + bad + R"(,"next":null})"), pages, "page"));
  auto status = pages.wait();
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message().find("request failed: decoding response"), std::string::npos)
      << status.error().message();
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace vl::gqlapi
