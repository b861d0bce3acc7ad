/*
 * Parses template text into nodes and later writes those nodes over a list of rows. The parser
 * goes from one "{{" to the next, keeps the text between as nodes, and hands each action to
 * take_action, which opens or closes the range or adds a member. While a range is open, new nodes
 * go into its body instead of the top level; ranges do not nest, so the tree is at most two levels
 * deep. Executing walks the top level in order and, for a range, turns member names into numbers
 * before it builds rows in a batch.
 */
#include "platform/rowtemplate/row_template.hpp"

#include <fmt/format.h>

namespace vl::rowtemplate {
namespace {

// Rows go out in pieces of about this size.
constexpr size_t kBatch = 64 * 1024;

bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The size test comes first, so s[0] is never read from an empty word, and a lone "$" is refused.
bool is_variable(std::string_view s) { return s.size() > 1 && s[0] == '$' && is_identifier(s.substr(1)); }

// The words of an action, split at spaces.
std::vector<std::string_view> words_of(std::string_view action) {
  // Only the space separates words and runs of spaces give no empty ones: " end  " yields just
  // "end". The views point into the template text, so they must not outlive it.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < action.size()) {
    if (action[i] == ' ') {
      ++i;
      continue;
    }
    const size_t end = std::min(action.find(' ', i), action.size());
    words.push_back(action.substr(i, end - i));
    i = end;
  }
  return words;
}

class Parser {
 public:
  Parser(std::string_view name, std::string_view text) : name_(name), text_(text) {}

  Result<std::vector<TemplateNode>> parse() {
    std::vector<TemplateNode> top;
    // Points into `top`, which must not grow while this is set, or the pointer would dangle. That
    // holds because text and members then go to the range's body and a second range is refused.
    TemplateNode* range = nullptr;  // the range being read, if any
    size_t at = 0;
    while (at < text_.size()) {
      const size_t open = text_.find("{{", at);
      std::vector<TemplateNode>& into = range != nullptr ? range->body : top;
      add_text(into, text_.substr(at, std::min(open, text_.size()) - at));
      if (open == std::string_view::npos) break;
      const size_t close = text_.find("}}", open + 2);
      if (close == std::string_view::npos) return fail(error("unclosed action"));
      const std::string_view action = text_.substr(open + 2, close - open - 2);
      at = close + 2;
      VL_TRY(take_action(action, top, range));
    }
    if (range != nullptr) return fail(error("unexpected EOF: {{range}} without {{end}}"));
    return top;
  }

 private:
  static void add_text(std::vector<TemplateNode>& into, std::string_view text) {
    if (!text.empty()) into.push_back(TemplateNode{TemplateNode::Kind::Text, std::string(text), {}});
  }

  Status take_action(std::string_view action, std::vector<TemplateNode>& top, TemplateNode*& range) {
    const std::vector<std::string_view> words = words_of(action);
    if (words.size() == 4 && words[0] == "range" && is_variable(words[1]) && words[2] == ":=" && words[3] == ".") {
      if (range != nullptr) return fail(error(fmt::format("unsupported action {{{{{}}}}} inside a range", action)));
      top.push_back(TemplateNode{TemplateNode::Kind::Range, std::string(words[1]), {}});
      range = &top.back();
      return {};
    }
    if (words.size() == 1 && words[0] == "end") {
      if (range == nullptr) return fail(error("unexpected {{end}}"));
      range = nullptr;
      return {};
    }
    if (words.size() == 1) {
      const std::string_view word = words[0];
      const size_t dot = word.find('.');
      // The split is at the first dot: "$row.Name" gives "$row" and "Name", while "$row.A.B"
      // leaves "A.B", which is no identifier and ends up as an unsupported action. The "$" stays
      // part of the name compared with the range's variable.
      if (dot != std::string_view::npos && is_variable(word.substr(0, dot)) && is_identifier(word.substr(dot + 1))) {
        if (range == nullptr || word.substr(0, dot) != range->text) {
          return fail(error(fmt::format("undefined variable \"{}\"", word.substr(0, dot))));
        }
        range->body.push_back(TemplateNode{TemplateNode::Kind::Member, std::string(word.substr(dot + 1)), {}});
        return {};
      }
    }
    return fail(error(fmt::format("unsupported action {{{{{}}}}}", action)));
  }

  [[nodiscard]] Error error(std::string_view what) const {
    return make_error(fmt::format("template: {}: {}", name_, what));
  }

  std::string_view name_;
  std::string_view text_;
};

}  // namespace

Result<RowTemplate> RowTemplate::parse(std::string_view name, std::string_view text) {
  VL_TRY_ASSIGN(auto nodes, Parser(name, text).parse());
  RowTemplate t;
  t.name_ = std::string(name);
  t.nodes_ = std::move(nodes);
  return t;
}

Status RowTemplate::execute(Output& out, const RowSource& rows) const {
  for (const TemplateNode& node : nodes_) {
    if (node.kind == TemplateNode::Kind::Range) {
      VL_TRY(execute_range(out, node, rows));
    } else {
      VL_TRY(out.write(node.text));
    }
  }
  return {};
}

Status RowTemplate::execute_range(Output& out, const TemplateNode& range, const RowSource& rows) const {
  // Returning before the lookup is what lets an unknown member pass when the list is empty.
  if (rows.size() == 0) return {};
  // Members are looked up once, in the order they are written.
  std::vector<int> members;
  for (const TemplateNode& node : range.body) {
    if (node.kind != TemplateNode::Kind::Member) continue;
    const int member = rows.member(node.text);
    if (member < 0) {
      return fail(fmt::format("template: {0}: executing \"{0}\" at <{1}.{2}>: can't evaluate field {2}", name_,
                              range.text, node.text));
    }
    members.push_back(member);
  }
  std::string batch;
  for (size_t row = 0; row < rows.size(); ++row) {
    size_t next_member = 0;
    for (const TemplateNode& node : range.body) {
      if (node.kind == TemplateNode::Kind::Text) {
        batch += node.text;
      } else {
        // The body holds only text and members, so this counter steps through `members` in the
        // order the lookup loop filled it.
        rows.cell(row, members[next_member++], batch);
      }
    }
    // Checked only between rows, so a row is never split and a batch can exceed kBatch by part of
    // its last row.
    if (batch.size() >= kBatch) {
      VL_TRY(out.write(batch));
      batch.clear();
    }
  }
  return batch.empty() ? Status{} : out.write(batch);
}

}  // namespace vl::rowtemplate
