#include "gqlapi/query.hpp"

#include <gtest/gtest.h>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace vl::gqlapi {
namespace {

using vl::json::field;
using vl::json::List;
using vl::json::Map;
using vl::json::OmitEmpty;
using vl::json::record;
using vl::json::RecordDesc;

struct Count {
  int64_t v = 0;
  static const vl::json::TypeDesc& json_type() {
    static const vl::json::TypeDesc kT = vl::json::custom_scalar<Count>(
        +[](Count& c, vl::json::Reader& in) -> vl::Status {
          if (in.peek().value_or(vl::json::Token::Null) != vl::json::Token::Number) return vl::fail("bad count");
          VL_TRY_ASSIGN(const std::string_view text, in.number());
          c.v = std::stoll(std::string(text));
          return {};
        },
        +[](const Count& c, vl::json::Writer& w) { w.int64(c.v); }, "Count");
    return kT;
  }
};

struct Customer {
  std::string id, Name;
  static const RecordDesc& describe() {
    static const RecordDesc kD =
        record<Customer>("Customer", {field<&Customer::id>("id"), field<&Customer::Name>("name")});
    return kD;
  }
};

// The selections expected below hold key, values and negate but not owner. OmitEmpty is not the
// reason, since negate has it too and stays; Hidden drops its owner member without the flag.
struct Leaf {
  std::string Key;
  std::string Owner;
  List<std::string> Values;
  bool Negate = false;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Leaf>("Leaf", {
                                                          field<&Leaf::Key>("key"),
                                                          field<&Leaf::Owner>("owner", OmitEmpty),
                                                          field<&Leaf::Values>("values"),
                                                          field<&Leaf::Negate>("negate", OmitEmpty),
                                                      });
    return kD;
  }
};

// Neither member reaches a selection: owner is left out as in Leaf, and Secret is excluded by the
// description. What remains is a record with empty braces, which must still be written, as in
// "nothing {}".
struct Hidden {
  std::string Owner;
  int64_t Secret = 0;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Hidden>("Hidden", {
                                                              field<&Hidden::Owner>("owner"),
                                                              vl::json::excluded<&Hidden::Secret>(),
                                                          });
    return kD;
  }
};

// Gathers the member rules in one record. Access, Tree, maybe and leaves all end in the selection
// of Leaf, however many lists or optionals surround it, while flags, total, the timestamps, Plans
// and extra are selected by name alone.
struct Doc {
  std::string id;
  std::string Owner;
  Leaf Access;
  List<List<Leaf>> Tree;
  Map<bool> flags;
  Count total;
  vl::json::Timestamp when;
  std::optional<vl::json::Timestamp> opt_when;
  List<std::string> Plans;
  // Excluded in the description, so building a selection does not follow this pointer back into
  // Doc.
  const Doc* back = nullptr;
  Hidden nothing;
  std::optional<Leaf> maybe;
  List<Leaf> leaves;
  vl::json::Value extra;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Doc>("Doc", {
                                                        field<&Doc::id>("id"),
                                                        field<&Doc::Owner>("owner", OmitEmpty),
                                                        field<&Doc::Access>("access"),
                                                        field<&Doc::Tree>("tree"),
                                                        field<&Doc::flags>("flags"),
                                                        field<&Doc::total>("total"),
                                                        field<&Doc::when>("when"),
                                                        field<&Doc::opt_when>("opt_when"),
                                                        field<&Doc::Plans>("plans"),
                                                        vl::json::excluded<&Doc::back>(),
                                                        field<&Doc::nothing>("nothing"),
                                                        field<&Doc::maybe>("maybe", OmitEmpty),
                                                        field<&Doc::leaves>("leaves"),
                                                        field<&Doc::extra>("extra"),
                                                    });
    return kD;
  }
};

// A record that holds itself; only a mistake in a description gives this.
struct Loop {
  std::string id;
  // When the record is met again inside itself it gets empty braces, which ends the descent: " {id
  // kids {}}".
  List<Loop> kids;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Loop>("Loop", {field<&Loop::id>("id"), field<&Loop::kids>("kids")});
    return kD;
  }
};

// Members come in the order of the description. The leading blank belongs to the selection, so a
// caller can append it straight to a name, as in "tree" followed by " {key values negate}".
constexpr std::string_view kDocSelection =
    " {id access {key values negate} tree {key values negate} flags total when opt_when plans nothing {} "
    "maybe {key values negate} leaves {key values negate} extra}";

TEST(SubSelection, FollowsEveryMemberRule) {
  EXPECT_EQ(sub_selection(vl::json::type_of<Doc>()), kDocSelection);
  // Lists, lists of lists and optional results select like the record itself.
  EXPECT_EQ(sub_selection(vl::json::type_of<List<Doc>>()), kDocSelection);
  EXPECT_EQ(sub_selection(vl::json::type_of<std::vector<List<std::optional<Doc>>>>()), kDocSelection);
  // Non-record results have no selection.
  EXPECT_EQ(sub_selection(vl::json::type_of<bool>()), "");
  EXPECT_EQ(sub_selection(vl::json::type_of<List<std::string>>()), "");
  // A map is not looked into, so even one that holds records has no selection, unlike a list of
  // the same records.
  EXPECT_EQ(sub_selection(vl::json::type_of<Map<Leaf>>()), "");
  EXPECT_EQ(sub_selection(vl::json::type_of<Count>()), "");
  EXPECT_EQ(sub_selection(vl::json::type_of<vl::json::Timestamp>()), "");
  EXPECT_EQ(sub_selection(vl::json::type_of<Hidden>()), " {}");
  EXPECT_EQ(sub_selection(vl::json::type_of<Loop>()), " {id kids {}}");
}

TEST(TypeSubSelection, NamesNestedAndSimpleElements) {
  EXPECT_EQ(type_sub_selection(vl::json::type_of<List<List<Leaf>>>(), "tree").string(), "tree {key values negate}");
  EXPECT_EQ(type_sub_selection(vl::json::type_of<Hidden>(), "x").string(), "x {}");
  EXPECT_EQ(type_sub_selection(vl::json::type_of<Map<Leaf>>(), "m").string(), "m");
  EXPECT_EQ(type_sub_selection(vl::json::type_of<List<bool>>(), "flags").string(), "flags");
  // Comparing addresses works because type_of returns a reference to the one description kept for
  // a type. The optional and both lists are removed here, down to Leaf.
  EXPECT_EQ(&elemType(vl::json::type_of<std::optional<List<List<Leaf>>>>()), &vl::json::type_of<Leaf>());
  // Maps are not unwrapped (an optional map is, down to the map).
  using LeafMap = std::map<std::string, Leaf>;
  EXPECT_EQ(&elemType(vl::json::type_of<Map<Leaf>>()), &vl::json::type_of<LeafMap>());
}

TEST(BuildQuery, WithoutVariablesHasNoParentheses) {
  List<Customer> customers;
  // One of the two blanks before the brace comes from buildQuery and the other from the start of
  // the selection. A null pointer and an empty set of variables give the same text.
  EXPECT_EQ(buildQuery(Query("customers"), nullptr, vl::json::ref(customers)), "query { customers  {id name} }");
  Vars none;
  EXPECT_EQ(buildQuery(Query("customers"), &none, vl::json::ref(customers)), "query { customers  {id name} }");
}

TEST(BuildQuery, ScalarResultEndsWithTwoBlanks) {
  bool ok = false;
  Vars vars;
  vars.Set("id", "String!", "m1").Set("customer_id", "String!", "c1");
  // The result has no selection, yet the blank that would come before it is still written; with
  // the blank before the closing brace that makes two.
  EXPECT_EQ(buildQuery(Mutation("deleteMachine"), &vars, vl::json::ref(ok)),
            "mutation($customer_id: String!, $id: String!) { deleteMachine(customer_id: $customer_id, id: $id)  }");
}

TEST(BuildQuery, SortsVariablesBytewise) {
  Customer c;
  Vars vars;
  // Set in mixed order to show the sorting: "Z" (0x5A) comes before "a" (0x61), as bytes compare.
  // The declarations and the arguments use the same order, the type strings are written as given,
  // and the values do not appear in the text.
  vars.Set("input", "CustomerInput!", vl::json::Value::make_object())
      .Set("id", "String!", "x")
      .Set("a", "Int", vl::json::Value::integer(1))
      .Set("customer_id", "String!", "c")
      .Set("Z", "Boolean", vl::json::Value::boolean(true));
  EXPECT_EQ(buildQuery(Query("customer"), &vars, vl::json::ref(c)),
            "query($Z: Boolean, $a: Int, $customer_id: String!, $id: String!, $input: CustomerInput!) "
            "{ customer(Z: $Z, a: $a, customer_id: $customer_id, id: $id, input: $input)  {id name} }");
}

TEST(BuildQuery, RecordResultUsesItsSelection) {
  Doc d;
  Vars vars;
  vars.Set("id", "String!", "d");
  EXPECT_EQ(buildQuery(Query("doc"), &vars, vl::json::ref(d)),
            "query($id: String!) { doc(id: $id) " + std::string(kDocSelection) + " }");
}

class DecodeData : public ::testing::Test {
 protected:
  // Reads the "data" member, the first of `answer`, into `result`.
  static vl::Status decode(const std::string& answer, std::string_view operation, vl::json::Ref result) {
    vl::json::Reader in(answer);
    VL_TRY(in.begin_object());
    std::string_view key;
    VL_TRY(in.next_member(key));
    EXPECT_EQ(key, "data");
    return decode_data(in, operation, [&](vl::json::Reader& member) { return vl::json::decode(member, result); });
  }
};

TEST_F(DecodeData, DecodesTheMemberOfTheOperationIntoTheResult) {
  Customer c{"old", "keep"};
  ASSERT_TRUE(decode(R"({"data":{"other":{"id":"no"},"customer":{"id":"new"}}})", "customer", vl::json::ref(c)));
  EXPECT_EQ(c.id, "new");
  EXPECT_EQ(c.Name, "keep");
  ASSERT_TRUE(decode(R"({"data":{"CUSTOMER":{"name":"n"}}})", "customer", vl::json::ref(c)));
  EXPECT_EQ(c.Name, "n");
  bool deleted = false;
  ASSERT_TRUE(decode(R"({"data":{"deleteMachine":true}})", "deleteMachine", vl::json::ref(deleted)));
  EXPECT_TRUE(deleted);
}

TEST_F(DecodeData, MissingOrNullLeavesTheResultUntouched) {
  List<Customer> list = std::vector<Customer>{};
  for (const char* answer :
       {R"({"data":{"customers":null}})", R"({"data":null})", R"({"data":{}})", R"({"data":{"other":[{"id":"x"}]}})"}) {
    ASSERT_TRUE(decode(answer, "customers", vl::json::ref(list))) << answer;
    ASSERT_TRUE(list.has_value()) << answer;
    EXPECT_TRUE(list->empty()) << answer;
  }
}

TEST_F(DecodeData, WrongShapesAreErrors) {
  Customer c;
  auto st = decode(R"({"data":{"customer":{"id":7}}})", "customer", vl::json::ref(c));
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), R"(json: cannot unmarshal number into field "customer.id" of type string)");
  st = decode(R"({"data":[1]})", "customer", vl::json::ref(c));
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "json: cannot unmarshal array into value of type data object");
}

struct Input {
  std::string CustomerID;
  int64_t Limit = 0;
  std::optional<std::string> ContinuationToken;
  static const vl::json::RecordDesc& describe() {
    static const vl::json::RecordDesc kD = vl::json::record<Input>(
        "Input", {
                     vl::json::field<&Input::CustomerID>("customer_id"),
                     vl::json::field<&Input::Limit>("limit"),
                     vl::json::field<&Input::ContinuationToken>("continuation_token", vl::json::OmitEmpty),
                 });
    return kD;
  }
};

TEST(Vars, SetAddsOrReplacesAndKeepsNamesSorted) {
  Vars vars;
  vars.Set("id", "String!", "a").Set("customer_id", "String!", "c").Set("id", "ID!", "b");
  ASSERT_EQ(vars.size(), 2u);
  const Var* id = vars.find("id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->Type, "ID!");
  EXPECT_EQ(id->Value, vl::json::Value::string("b"));
  EXPECT_EQ(vars.find("missing"), nullptr);
  std::vector<std::string> names;
  for (const auto& [name, var] : vars) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"customer_id", "id"}));
}

TEST(Vars, RecordsBecomeTheirJsonForm) {
  Vars vars;
  vars.Set("input", "BatchInput!", Input{"c1", 1000, std::nullopt});
  EXPECT_EQ(vl::json::encode(vars.values()), R"({"input":{"customer_id":"c1","limit":1000}})");
}

}  // namespace
}  // namespace vl::gqlapi
