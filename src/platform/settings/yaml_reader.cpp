/*
 * Parses YAML with yaml-cpp and copies the result into the settings tree. The root must be a
 * mapping or null; from there the converter descends through mappings and lists, passing the depth
 * down and spending one shared budget. Failures travel back as error results, and exceptions of
 * the parser are turned into the same kind of error at the outer call.
 */
#include "platform/settings/yaml_reader.hpp"

#include <exception>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include "platform/text/strings.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

namespace {

Error parse_error(const std::string& reason) {
  return make_error("While parsing config: " + text::printable_text(reason));
}

std::string where(const YAML::Mark& mark) {
  if (mark.is_null()) return "";
  return fmt::format("line {}, column {}: ", mark.line + 1, mark.column + 1);
}

std::string nesting_reason(const YAML::Mark& mark) {
  return fmt::format("{}nesting deeper than {} levels", where(mark), kMaxNesting);
}

// Converts a parsed YAML tree into our own, with limits: aliases may make the
// parsed tree a graph (even a cycle), so depth and the number of converted
// values are bounded.
class Converter {
 public:
  explicit Converter(std::size_t budget) : budget_(budget) {}

  Result<Node> convert(const YAML::Node& node, int depth) {
    if (depth > kMaxNesting) return fail(parse_error(nesting_reason(node.Mark())));
    // Depth alone does not bound the work: a few levels of lists that each repeat an alias
    // multiply the values without nesting deeply.
    if (budget_ == 0) return fail(parse_error("aliases expand the document beyond its size"));
    --budget_;
    switch (node.Type()) {
      case YAML::NodeType::Scalar:
        // The parser tags an unquoted, untagged scalar "?"; quoted ones carry "!" and so become
        // text.
        return node.Tag() == "?" ? Node::plain_value(node.Scalar()) : Node::text_value(node.Scalar());
      case YAML::NodeType::Sequence:
        return convert_sequence(node, depth);
      case YAML::NodeType::Map: {
        VL_TRY_ASSIGN(auto entries, convert_mapping(node, depth));
        return Node::mapping(std::move(entries));
      }
      default:
        return Node::null_value();
    }
  }

  Result<Mapping> convert_mapping(const YAML::Node& node, int depth) {
    Mapping entries;
    for (const auto& pair : node) {
      if (!pair.first.IsScalar()) {
        return fail(parse_error(where(pair.first.Mark()) + "a mapping key must be a scalar"));
      }
      VL_TRY_ASSIGN(auto value, convert(pair.second, depth + 1));
      // Lower-casing comes before the insertion because put_entry compares bytes: "Port" and
      // "port" must meet as one key for the later value to replace the earlier.
      put_entry(entries, text::to_lower_ascii(pair.first.Scalar()), std::move(value));
    }
    return entries;
  }

 private:
  Result<Node> convert_sequence(const YAML::Node& node, int depth) {
    std::vector<Node> items;
    for (const auto& item : node) {
      VL_TRY_ASSIGN(auto value, convert(item, depth + 1));
      items.push_back(std::move(value));
    }
    return Node::sequence(std::move(items));
  }

  // Values that may still be converted. An aliased value is charged anew each time it is reached;
  // a text of 10 bytes starts with 84.
  std::size_t budget_;
};

const char* kind_name(const YAML::Node& node) { return node.IsSequence() ? "a list" : "a scalar"; }

Result<Mapping> convert_document(const YAML::Node& root, std::size_t text_size) {
  if (root.IsNull() || !root.IsDefined()) return Mapping{};
  if (!root.IsMap()) {
    return fail(
        parse_error(fmt::format("{}the document is {}, not a mapping of keys", where(root.Mark()), kind_name(root))));
  }
  // Without aliases a document holds fewer values than twice its bytes.
  Converter converter(2 * text_size + 64);
  // The root mapping is level 1, so a value at level 101 is refused, even a scalar.
  return converter.convert_mapping(root, 1);
}

}  // namespace

Result<Mapping> parse_config_yaml(std::string_view text) {
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    return convert_document(root, text.size());
  } catch (const YAML::DeepRecursion& e) {
    // This handler must precede the next one: DeepRecursion derives from YAML::Exception and would
    // otherwise be reported with the parser's own wording.
    return fail(parse_error(nesting_reason(e.mark)));
  } catch (const YAML::Exception& e) {
    return fail(parse_error(where(e.mark) + e.msg));
  } catch (const std::exception& e) {
    return fail(parse_error(e.what()));
  }
}

}  // namespace vl::settings
