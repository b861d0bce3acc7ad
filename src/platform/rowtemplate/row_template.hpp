#pragma once
// A small text template for printing a list one row per element:
//
//   {{range $row := .}}{{$row.Name}}\t{{$row.Size}}\n{{end}}
//
// Literal text is written as it stands; "{{range $v := .}}" … "{{end}}"
// repeats its body once for each element of the list handed to the
// template, binding the element to $v; "{{$v.Member}}" writes the text of
// that member of the element. Nothing else is understood. Members are
// looked up by name when the first element is written, so a name the
// elements lack fails there, and never when the list is empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/base/output.hpp"

namespace vl::rowtemplate {

// The list a template is written over, as the template sees it.
class RowSource {
 public:
  virtual ~RowSource() = default;
  [[nodiscard]] virtual size_t size() const = 0;
  // The number by which the cells of the member `name` are asked for, or
  // -1 when the elements have no such member.
  [[nodiscard]] virtual int member(std::string_view name) const = 0;
  // Appends the text of member `member` of element `row` to `out`.
  virtual void cell(size_t row, int member, std::string& out) const = 0;
};

// A piece of a parsed template.
struct TemplateNode {
  enum class Kind : uint8_t { Text, Member, Range };
  Kind kind = Kind::Text;
  std::string text;                // Text: the text; Member: the member's name; Range: its variable
  std::vector<TemplateNode> body;  // Range: what is repeated, text and members
};

class RowTemplate {
 public:
  // Parses `text`; `name` appears in error texts.
  static Result<RowTemplate> parse(std::string_view name, std::string_view text);

  // Writes the template over `rows`. Rows go out in batches, each row
  // whole; a member the elements lack fails before any row is written.
  Status execute(Output& out, const RowSource& rows) const;

 private:
  Status execute_range(Output& out, const TemplateNode& range, const RowSource& rows) const;

  std::string name_;
  std::vector<TemplateNode> nodes_;
};

}  // namespace vl::rowtemplate
