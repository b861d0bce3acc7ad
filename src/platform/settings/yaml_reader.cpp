/*
 * Turns YAML text into the settings tree and notes the first thing that writing the tree back
 * would lose. read_config_yaml is the boundary where exceptions become error results; beneath it
 * the documents are loaded, and the first one is converted by a Converter. The Converter recurses
 * through the parsed nodes while its remaining budget and its note are shared by the whole
 * conversion. Losses are reported next to the settings and do not fail the read, whereas a wrong
 * document shape, deep nesting or runaway aliases do.
 */
#include "platform/settings/yaml_reader.hpp"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include "platform/text/quote.hpp"
#include "platform/text/strings.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

namespace {

// The reason can quote text from the file, so it is escaped before it is shown.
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

constexpr std::string_view kStrTag = "tag:yaml.org,2002:str";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";
constexpr std::string_view kMapTag = "tag:yaml.org,2002:map";
constexpr std::string_view kSeqTag = "tag:yaml.org,2002:seq";

// Is the node's tag one that writing the value back keeps: none, the
// non-specific ones, or the standard tag of its kind?
bool kept_tag(const YAML::Node& node) {
  const std::string& tag = node.Tag();
  // yaml-cpp reports "?" for an untagged plain scalar and "!" for a quoted one, so neither stands
  // for a tag that would be lost.
  if (tag.empty() || tag == "?" || tag == "!") return true;
  switch (node.Type()) {
    case YAML::NodeType::Scalar:
      // A null tag is kept only on an empty scalar. With "!!null foo" the value becomes null and
      // "foo" would be lost, so it is noted.
      return tag == kStrTag || (tag == kNullTag && node.Scalar().empty());
    case YAML::NodeType::Sequence:
      return tag == kSeqTag;
    case YAML::NodeType::Map:
      return tag == kMapTag;
    default:
      return true;
  }
}

// Converts a parsed YAML tree into our own, with limits: aliases may make the
// parsed tree a graph (even a cycle), so depth and the number of converted
// values are bounded. Notes the first thing that the tree would not keep.
class Converter {
 public:
  explicit Converter(std::size_t budget) : budget_(budget) {}

  Result<Node> convert(const YAML::Node& node, int depth) {
    // The root mapping is depth 1 and its values depth 2, so any value at depth 101 is refused,
    // scalars included. This also ends a cycle made by an alias to an enclosing node.
    if (depth > kMaxNesting) return fail(parse_error(nesting_reason(node.Mark())));
    if (budget_ == 0) return fail(parse_error("aliases expand the document beyond its size"));
    // Each converted value costs one unit, and an aliased subtree is paid for again at each use.
    // That stops short documents whose nested aliases multiply without going deep.
    --budget_;
    check_tag(node);
    switch (node.Type()) {
      case YAML::NodeType::Scalar:
        return scalar(node);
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
      // A null key is not a scalar to yaml-cpp, so it is refused here as well.
      if (!pair.first.IsScalar()) {
        return fail(parse_error(where(pair.first.Mark()) + "a mapping key must be a scalar"));
      }
      // Keys do not pass through convert, so their tags have to be checked here.
      check_tag(pair.first);
      VL_TRY_ASSIGN(auto value, convert(pair.second, depth + 1));
      std::string key = text::to_lower_ascii(pair.first.Scalar());
      // The test must precede put_entry, which replaces the earlier value: "Api: 1" followed by
      // "api: 2" yields api = 2 and a note at the second key.
      if (find_entry(entries, key) != nullptr) {
        note(pair.first.Mark(), fmt::format("the key {} repeats an earlier key (keys are matched without regard to "
                                            "case), which would not be written back",
                                            text::quote(pair.first.Scalar())));
      }
      put_entry(entries, std::move(key), std::move(value));
    }
    return entries;
  }

  void check_tag(const YAML::Node& node) {
    if (!kept_tag(node)) {
      note(node.Mark(), fmt::format("the tag {} would not be written back", text::quote(node.Tag())));
    }
  }

  [[nodiscard]] const std::string& not_kept() const { return not_kept_; }

 private:
  static Node scalar(const YAML::Node& node) {
    if (node.Tag() == kNullTag) return Node::null_value();
    // Only an untagged plain scalar may later be read as a number or boolean. A quoted "5" and a
    // tagged "!!int 5" both become text.
    return node.Tag() == "?" ? Node::plain_value(node.Scalar()) : Node::text_value(node.Scalar());
  }

  Result<Node> convert_sequence(const YAML::Node& node, int depth) {
    std::vector<Node> items;
    for (const auto& item : node) {
      VL_TRY_ASSIGN(auto value, convert(item, depth + 1));
      items.push_back(std::move(value));
    }
    return Node::sequence(std::move(items));
  }

  void note(const YAML::Mark& mark, const std::string& reason) {
    // Only the first loss is kept; an empty string means that nothing has been noted yet.
    if (not_kept_.empty()) not_kept_ = text::printable_text(where(mark) + reason);
  }

  std::size_t budget_;
  std::string not_kept_;
};

// Relies on the caller having ruled out null, undefined and mapping nodes, which leaves a scalar
// as the only other kind.
const char* kind_name(const YAML::Node& node) { return node.IsSequence() ? "a list" : "a scalar"; }

Result<ConfigText> convert_document(const YAML::Node& root, std::size_t text_size) {
  // A document without content is valid and gives empty settings.
  if (root.IsNull() || !root.IsDefined()) return ConfigText{};
  if (!root.IsMap()) {
    return fail(
        parse_error(fmt::format("{}the document is {}, not a mapping of keys", where(root.Mark()), kind_name(root))));
  }
  // Without aliases a document holds fewer values than twice its bytes.
  Converter converter(2 * text_size + 64);
  // convert_mapping checks the tags of keys and values but not of the mapping it is given, so the
  // root is checked separately.
  converter.check_tag(root);
  VL_TRY_ASSIGN(auto settings, converter.convert_mapping(root, 1));
  return ConfigText{std::move(settings), converter.not_kept()};
}

// The first document after the first that holds anything: an empty one
// (a final "---") loses nothing.
std::string later_document(const std::vector<YAML::Node>& documents) {
  for (std::size_t i = 1; i < documents.size(); ++i) {
    if (!documents[i].IsNull()) return where(documents[i].Mark()) + "a second document, which is not read";
  }
  return "";
}

// The documents of `text` as far as they parse, and why the ones after the
// first were not all read. The first document's own errors are thrown.
std::vector<YAML::Node> load_documents(const std::string& text, std::string& unread) {
  try {
    std::vector<YAML::Node> documents = YAML::LoadAll(text);
    unread = later_document(documents);
    return documents;
  } catch (const YAML::Exception& e) {
    // LoadAll fails as a whole if any document is malformed, so the first is parsed again alone.
    // If that one is the broken one, Load throws out of this handler and read_config_yaml reports
    // the error.
    std::vector<YAML::Node> first{YAML::Load(text)};
    unread = where(e.mark) + "text after the first document that does not parse: " + e.msg;
    return first;
  }
}

Result<ConfigText> read_documents(std::string_view text) {
  std::string unread;
  const std::vector<YAML::Node> documents = load_documents(std::string(text), unread);
  if (documents.empty()) return ConfigText{};
  VL_TRY_ASSIGN(ConfigText read, convert_document(documents.front(), text.size()));
  // A loss inside the first document takes precedence over a note about later ones.
  if (read.not_kept.empty()) read.not_kept = text::printable_text(unread);
  return read;
}

}  // namespace

Result<ConfigText> read_config_yaml(std::string_view text) {
  try {
    // DeepRecursion derives from YAML::Exception, and that from std::exception, so the handlers
    // must stay in this order or the more specific messages would never be used.
    return read_documents(text);
  } catch (const YAML::DeepRecursion& e) {
    return fail(parse_error(nesting_reason(e.mark)));
  } catch (const YAML::Exception& e) {
    // Uses msg and not what(), because yaml-cpp already puts the position into what() and it would
    // appear twice.
    return fail(parse_error(where(e.mark) + e.msg));
  } catch (const std::exception& e) {
    return fail(parse_error(e.what()));
  }
}

Result<Mapping> parse_config_yaml(std::string_view text) {
  // Drops the note on lost content, so a caller that means to write the file back needs
  // read_config_yaml.
  VL_TRY_ASSIGN(ConfigText read, read_config_yaml(text));
  return std::move(read.settings);
}

}  // namespace vl::settings
