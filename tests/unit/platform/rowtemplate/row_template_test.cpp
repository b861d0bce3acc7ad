/*
 * Checks a small template language that repeats a piece of text for each row of a table.
 * RowTemplate::parse turns the text into a template or an error, and execute then reads rows
 * through a RowSource and sends the result to an Output. The two test doubles below stand at those
 * ends: Rows counts name lookups, and Writes keeps the output in the pieces it arrived in.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/rowtemplate/row_template.hpp"

namespace vl::rowtemplate {
namespace {

// Rows of named texts; counts the lookups of member names.
class Rows final : public RowSource {
 public:
  Rows(std::vector<std::string> members, std::vector<std::vector<std::string>> rows)
      : members_(std::move(members)), rows_(std::move(rows)) {}

  [[nodiscard]] size_t size() const override { return rows_.size(); }
  // Gives the column index that cell() later takes, or -1 for an unknown name. The index must be
  // checked before use, as cell() does no range check of its own.
  [[nodiscard]] int member(std::string_view name) const override {
    ++lookups;
    for (size_t i = 0; i < members_.size(); ++i) {
      if (members_[i] == name) return static_cast<int>(i);
    }
    return -1;
  }
  // Appends to `out` and leaves what is already there, so a caller can build a row in one buffer.
  void cell(size_t row, int member, std::string& out) const override { out += rows_[row][static_cast<size_t>(member)]; }

  // Mutable because member() is const and still has to count.
  mutable int lookups = 0;

 private:
  std::vector<std::string> members_;
  std::vector<std::vector<std::string>> rows_;
};

// Records each write, so tests can see where output was cut.
class Writes final : public Output {
 public:
  Status write(std::string_view data) override {
    pieces.emplace_back(data);
    return {};
  }
  [[nodiscard]] std::string text() const {
    std::string all;
    for (const auto& p : pieces) all += p;
    return all;
  }
  std::vector<std::string> pieces;
};

// Shared between tests, so its lookup count adds up across them; tests that check the count build
// their own Rows.
const Rows kTwo({"Name", "Size"}, {{"a", "1"}, {"b\tc", "22"}});

std::string executed(std::string_view text, const RowSource& rows) {
  auto t = RowTemplate::parse("t", text);
  EXPECT_TRUE(t) << (t ? "" : t.error().message());
  // A failed parse is already recorded above; returning here avoids using a template that does not
  // exist and lets the remaining cases run.
  if (!t) return {};
  Writes out;
  auto done = t->execute(out, rows);
  EXPECT_TRUE(done) << (done ? "" : done.error().message());
  return out.text();
}

TEST(RowTemplate, RepeatsTheRangeOncePerElement) {
  struct Case {
    std::string text;
    std::string out;
  };
  // With sizes 1 and 22, naming Size twice in the body gives "11" and then "2222". The tab inside
  // "b\tc" comes out as it is, and a single brace is plain text.
  const Case cases[] = {
      {"{{range $r := .}}{{$r.Name}}\t{{$r.Size}}\n{{end}}", "a\t1\nb\tc\t22\n"},
      {"{{range $r := .}}{{$r.Size}}{{$r.Size}}{{end}}", "112222"},
      {"head\n{{range $event := .}}[{{$event.Name}}]{{end}}tail", "head\n[a][b\tc]tail"},
      {"{{ range  $r := . }}<{{ $r.Name }}>{{ end }}", "<a><b\tc>"},
      {"{{range $r := .}}\n{{end}}", "\n\n"},
      {"no actions at all", "no actions at all"},
      {"", ""},
      {"{ {not an action} }", "{ {not an action} }"},
  };
  for (const auto& c : cases) EXPECT_EQ(executed(c.text, kTwo), c.out) << c.text;
}

TEST(RowTemplate, LooksMembersUpOnceAtTheFirstElement) {
  const std::string text = "{{range $e := .}}{{$e.Name}}\t{{$e.Size}}\n{{end}}";
  Rows rows({"Name", "Size"}, std::vector<std::vector<std::string>>(100, {"n", "s"}));
  executed(text, rows);
  // Two names in the body make two lookups for 100 rows, not 200: the indexes found at the first
  // row serve the others.
  EXPECT_EQ(rows.lookups, 2);

  Rows none({"Name", "Size"}, {});
  // Even a name the rows do not have is no error here, as it is resolved only when there is a
  // first row.
  EXPECT_EQ(executed("{{range $e := .}}{{$e.Missing}}{{end}}", none), "");
  EXPECT_EQ(none.lookups, 0);  // no element: the name is never used
}

TEST(RowTemplate, AMemberTheElementsLackFailsBeforeAnyRow) {
  // Name exists and PlanId does not, so a row written piece by piece would let "a" and a tab out
  // before the failure; the last check rules that out.
  auto t = RowTemplate::parse("eventSummary", "top\n{{range $event := .}}{{$event.Name}}\t{{$event.PlanId}}\n{{end}}");
  ASSERT_TRUE(t);
  Writes out;
  auto done = t->execute(out, kTwo);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message().find("PlanId"), std::string::npos) << done.error().message();
  EXPECT_EQ(done.error().message(),
            "template: eventSummary: executing \"eventSummary\" at <$event.PlanId>: can't evaluate field PlanId");
  EXPECT_EQ(out.text(), "top\n");  // text before the range is out; no row is
}

TEST(RowTemplate, RowsGoOutWholeInBatches) {
  // The rows come to 148,890 bytes of output, enough for the writer to need more than one batch.
  std::vector<std::vector<std::string>> many;
  std::string want;
  for (int i = 0; i < 20000; ++i) {
    many.push_back({std::to_string(i), "x"});
    want += std::to_string(i) + " x\n";
  }
  Rows rows({"Name", "Size"}, many);
  auto t = RowTemplate::parse("t", "{{range $r := .}}{{$r.Name}} {{$r.Size}}\n{{end}}");
  ASSERT_TRUE(t);
  Writes out;
  ASSERT_TRUE(t->execute(out, rows));
  EXPECT_EQ(out.text(), want);
  EXPECT_GT(out.pieces.size(), 1u);
  // Each row ends in a newline, so a piece ending in anything else would have cut a row in two.
  for (const auto& piece : out.pieces) EXPECT_EQ(piece.back(), '\n');
}

TEST(RowTemplate, RejectsWhatItDoesNotUnderstand) {
  struct Case {
    std::string text;
    std::string error;
  };
  // These fail in parse, before any rows are known, whereas a well-formed name that the rows lack
  // is found only by execute. The message quotes the action as written, and the "t" in it is the
  // name given to parse.
  const Case cases[] = {
      {"{{range $r := .}}{{$r.Name}}", "template: t: unexpected EOF: {{range}} without {{end}}"},
      {"{{end}}", "template: t: unexpected {{end}}"},
      {"{{$r.Name}}", "template: t: undefined variable \"$r\""},
      {"{{range $r := .}}{{$s.Name}}{{end}}", "template: t: undefined variable \"$s\""},
      {"{{range $r := .}}{{$r.Name}", "template: t: unclosed action"},
      {"{{if .}}x{{end}}", "template: t: unsupported action {{if .}}"},
      {"{{range $r := .}}{{range $s := .}}{{end}}{{end}}",
       "template: t: unsupported action {{range $s := .}} inside a range"},
      {"{{range $r := .}}{{$r.Na-me}}{{end}}", "template: t: unsupported action {{$r.Na-me}}"},
      {"{{range $r := .}}{{$r.}}{{end}}", "template: t: unsupported action {{$r.}}"},
      {"{{range $r := .}}{{$r.A.B}}{{end}}", "template: t: unsupported action {{$r.A.B}}"},
      {"{{range r := .}}{{end}}", "template: t: unsupported action {{range r := .}}"},
      {"{{.Name}}", "template: t: unsupported action {{.Name}}"},
  };
  for (const auto& c : cases) {
    auto t = RowTemplate::parse("t", c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().message(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace vl::rowtemplate
