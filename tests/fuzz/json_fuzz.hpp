#pragma once
// A deterministic mutation fuzzer for the JSON readers: it mutates seed
// documents (truncation, byte flips, deep nesting, invalid UTF-8, huge
// strings and numbers, splices) and feeds each result to the strict reader
// parse(), to the answer reader parseAnswer() and through it to the record
// codec. Every input must give a value or an error; where a value comes
// back, the round trips that must hold are checked. Findings are collected,
// never thrown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "platform/json/answer.hpp"
#include "platform/json/codec.hpp"
#include "platform/json/parse.hpp"
#include "platform/json/text_read.hpp"
#include "platform/json/transcode.hpp"

namespace vl::fuzz {

using json::List;
using json::Map;

// A custom scalar read from a number or a string of digits; null fails.
struct FuzzCount {
  int64_t v = 0;
  static const json::TypeDesc& json_type() {
    static const json::TypeDesc kT = json::custom_scalar<FuzzCount>(
        +[](FuzzCount& c, simdjson::dom::element e) -> Status {
          int64_t n = 0;
          std::string_view s;
          if (e.get_int64().get(n) == simdjson::SUCCESS) {
            c.v = n;
            return {};
          }
          if (e.get_string().get(s) == simdjson::SUCCESS && !s.empty() && s.size() < 18 &&
              s.find_first_not_of("0123456789") == std::string_view::npos) {
            c.v = std::stoll(std::string(s));
            return {};
          }
          return fail("bad count");
        },
        +[](const FuzzCount& c, json::Writer& w) { w.int64(c.v); }, "FuzzCount");
    return kT;
  }
};

struct FuzzInner {
  std::string Key;
  List<std::string> Values;
  bool Negate = false;
  static const json::RecordDesc& describe() {
    static const json::RecordDesc kD =
        json::record<FuzzInner>("FuzzInner", {
                                                 json::field<&FuzzInner::Key>("key"),
                                                 json::field<&FuzzInner::Values>("values"),
                                                 json::field<&FuzzInner::Negate>("negate", json::OmitEmpty),
                                             });
    return kD;
  }
};

struct FuzzRecord {
  std::string id;
  int64_t num = 0;
  double ratio = 0;
  bool Flag = false;
  std::optional<std::string> opt;
  List<FuzzInner> items;
  std::vector<std::optional<FuzzInner>> maybe;
  Map<List<int64_t>> hooks;
  FuzzInner child;
  std::optional<FuzzInner> opt_child;
  FuzzCount count;
  std::optional<FuzzCount> opt_count;
  json::Timestamp when;
  std::optional<json::Timestamp> opt_when;
  json::Value extra;
  List<List<FuzzInner>> Tree;
  static const json::RecordDesc& describe() {
    static const json::RecordDesc kD =
        json::record<FuzzRecord>("FuzzRecord", {
                                                   json::field<&FuzzRecord::id>("id"),
                                                   json::field<&FuzzRecord::num>("num", json::OmitEmpty),
                                                   json::field<&FuzzRecord::ratio>("ratio", json::OmitEmpty),
                                                   json::field<&FuzzRecord::Flag>("flag"),
                                                   json::field<&FuzzRecord::opt>("opt", json::OmitEmpty),
                                                   json::field<&FuzzRecord::items>("items"),
                                                   json::field<&FuzzRecord::maybe>("maybe"),
                                                   json::field<&FuzzRecord::hooks>("hooks", json::OmitEmpty),
                                                   json::field<&FuzzRecord::child>("child"),
                                                   json::field<&FuzzRecord::opt_child>("opt_child"),
                                                   json::field<&FuzzRecord::count>("count", json::OmitEmpty),
                                                   json::field<&FuzzRecord::opt_count>("opt_count"),
                                                   json::field<&FuzzRecord::when>("when"),
                                                   json::field<&FuzzRecord::opt_when>("opt_when", json::OmitEmpty),
                                                   json::field<&FuzzRecord::extra>("extra"),
                                                   json::field<&FuzzRecord::Tree>("tree"),
                                               });
    return kD;
  }
};

// The members the transcoder writes itself (no maps, fractions, free-form
// values or custom scalars other than time stamps).
struct FuzzPlain {
  std::string id;
  int64_t num = 0;
  bool Flag = false;
  std::optional<std::string> opt;
  List<FuzzInner> items;
  std::vector<std::optional<FuzzInner>> maybe;
  FuzzInner child;
  std::optional<FuzzInner> opt_child;
  json::Timestamp when;
  std::optional<json::Timestamp> opt_when;
  List<List<FuzzInner>> Tree;
  static const json::RecordDesc& describe() {
    static const json::RecordDesc kD =
        json::record<FuzzPlain>("FuzzPlain", {
                                                 json::field<&FuzzPlain::id>("id"),
                                                 json::field<&FuzzPlain::num>("num", json::OmitEmpty),
                                                 json::field<&FuzzPlain::Flag>("flag"),
                                                 json::field<&FuzzPlain::opt>("opt", json::OmitEmpty),
                                                 json::field<&FuzzPlain::items>("items"),
                                                 json::field<&FuzzPlain::maybe>("maybe"),
                                                 json::field<&FuzzPlain::child>("child"),
                                                 json::field<&FuzzPlain::opt_child>("opt_child"),
                                                 json::field<&FuzzPlain::when>("when"),
                                                 json::field<&FuzzPlain::opt_when>("opt_when", json::OmitEmpty),
                                                 json::field<&FuzzPlain::Tree>("tree"),
                                             });
    return kD;
  }
};

// splitmix64: the same sequence on every platform.
class FuzzRng {
 public:
  explicit FuzzRng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
  template <class C>
  const auto& pick(const C& c) {
    return c[below(std::size(c))];
  }

 private:
  uint64_t s_;
};

inline const std::vector<std::string>& fuzz_seeds() {
  static const std::vector<std::string> kSeeds = {
      R"({"id":"m-1","num":42,"ratio":0.25,"flag":true,"opt":"o","items":[{"key":"k","values":["a","b"],"negate":true}],)"
      R"("maybe":[null,{"key":"x"}],"hooks":{"m1":[0,1],"m2":null},"child":{"key":"c"},"opt_child":null,"count":"30",)"
      R"("opt_count":7,"when":"2021-06-01T10:00:00.000Z","opt_when":"2021-06-01T12:00:00.5+02:00",)"
      R"("extra":{"deep":[1,2.5e3,-0,"\u00e9\ud83d\ude00",true,null,{}]},"tree":[[{"key":"t","values":[]}],[]]})",
      R"({"id":"p-1 <&> \u00e9 é","num":42,"flag":true,"opt":"o","items":[{"key":"k","values":["a","b"],"negate":true}],)"
      R"("maybe":[null,{"key":"x"}],"child":{"key":"c"},"opt_child":null,"when":"2021-06-01T10:00:00.000Z",)"
      R"("opt_when":"2021-06-01T12:00:00.5+02:00","tree":[[{"key":"t"}],[],null]})",
      R"([{"id":"a","num":-9223372036854775807,"flag":false},{"id":"b","when":"1999-12-31T23:59:59-05:00"},null])",
      R"([{"ID":"a","Num":-9223372036854775808,"FLAG":false},{"id":"b","when":"1999-12-31T23:59:59-05:00"}])",
      R"({"id":"esc \"\\\/\b\f\n\r\t","extra":"<&>","count":-5,"num":1e3})",
      R"({"id":null,"items":null,"maybe":[null],"child":null,"when":null,"extra":null,"tree":[[null]]})",
      R"({"num":12345678901234567890123,"ratio":1e400,"count":"","opt_count":"9223372036854775808"})",
      R"({"data":{"machines":{"items":[{"id":"1"},{"id":"2"}],"continuation_token":"tok"}},"errors":[]})",
      "[]",
      "{}",
      "null",
      "0",
      "-0.0e-0",
      "\"\"",
      "true",
      "[[[[[[]]]]]]",
      " \t\n\r[1 , 2 ,3 ] ",
  };
  return kSeeds;
}

inline std::string fuzz_mutate(FuzzRng& rng, std::string s) {
  static const char kBytes[] = {'[', ']', '{',  '}',    '"',    '\\',   ',',    ':',    '0', '-', 'e', '.',
                                ' ', 'u', '\0', '\xff', '\xc0', '\xed', '\xf4', '\x80', 'n', 't', '1', '\n'};
  static const char* const kBadUtf8[] = {
      "\xff",         "\xc0\xaf", "\xed\xa0\x80",        "\xe2\x82", "\xf4\x90\x80\x80",
      "\xf0\x9f\x98", "\x80",     "\xf8\x88\x80\x80\x80"};
  static const char* const kNumbers[] = {
      "1e400", "-0", "9223372036854775808", "18446744073709551616",          "1.5", "\"30\"", "-",
      "01",    "1e", "0.0000001",           "123456789012345678901234567890"};
  static const size_t kDepths[] = {10, 1000, 1024, 1025, 10000, 10001, 50000};
  const size_t pos = rng.below(s.size() + 1);
  switch (rng.below(11)) {
    case 0:
      s.resize(pos);
      break;
    case 1:
      if (!s.empty()) s[rng.below(s.size())] = static_cast<char>(rng.next());
      break;
    case 2:
      s.insert(pos, 1, rng.pick(kBytes));
      break;
    case 3:
      s.erase(pos, rng.below(16));
      break;
    case 4:
      s.insert(pos, s.substr(rng.below(s.size() + 1), rng.below(64)));
      break;
    case 5: {
      size_t depth = rng.pick(kDepths);
      bool object = rng.below(2) == 0;
      std::string open = object ? R"({"items":)" : "[";
      std::string prefix;
      prefix.reserve(depth * open.size());
      for (size_t i = 0; i < depth; ++i) prefix += open;
      s = prefix + s + std::string(rng.below(3) == 0 ? depth / 2 : depth, object ? '}' : ']');
      break;
    }
    case 6: {
      size_t q = s.find('"', pos);
      s.insert(q == std::string::npos ? pos : q + 1, rng.pick(kBadUtf8));
      break;
    }
    case 7: {
      std::string big(1000 + rng.below(70000), 'a');
      for (size_t i = 0; i < big.size(); i += 1 + rng.below(200)) big[i] = rng.pick(kBytes);
      s.insert(pos, "\"" + big + "\"");
      break;
    }
    case 8:
      s.insert(pos, rng.pick(kNumbers));
      break;
    case 9: {
      const std::string& other = rng.pick(fuzz_seeds());
      s = s.substr(0, pos) + other.substr(rng.below(other.size() + 1));
      break;
    }
    default:
      s.insert(pos, std::string(rng.below(400) + 1, static_cast<char>('0' + rng.below(10))));
      break;
  }
  return s;
}

struct FuzzFindings {
  size_t runs = 0;
  size_t parsed = 0;      // parse() gave a value
  size_t answered = 0;    // parseAnswer() gave a value
  size_t decoded = 0;     // the record codec read the answer
  size_t transcoded = 0;  // the transcoder wrote the text itself
  size_t text_read = 0;   // a record was read straight from the text
  std::vector<std::string> problems;
};

inline std::string fuzz_sample(const std::string& input) {
  std::string out;
  for (char c : input.substr(0, 120)) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return input.size() > 120 ? out + "... (" + std::to_string(input.size()) + " bytes)" : out;
}

// A record already holding the first seed's values, to be read over.
template <class T>
inline const T& fuzz_filled() {
  static const T kFilled = [] {
    simdjson::dom::parser p;
    T rec{};
    simdjson::dom::element root;
    if (p.parse(fuzz_seeds().front()).get(root) == simdjson::SUCCESS) (void)json::decode(root, rec);
    return rec;
  }();
  return kFilled;
}

// Reads an answer into a record (or a list of records) and checks that
// what the codec writes reads back to the same text, and that reading it
// over a filled record (replacing) gives the same record as reading it
// into a fresh one.
template <class T>
inline void fuzz_record_round_trip(simdjson::dom::element root, simdjson::dom::parser& parser, FuzzFindings& f,
                                   const std::string& input) {
  T rec{};
  const bool read = json::decode(root, rec).has_value();
  T reused = fuzz_filled<T>();
  const bool reread = json::decode(root, json::replacing(reused)).has_value();
  if (read != reread || (read && json::encode(reused) != json::encode(rec))) {
    f.problems.push_back("reading over a filled record differs for: " + fuzz_sample(input));
  }
  if (!read) return;
  ++f.decoded;
  std::string written = json::encode(rec);
  if (!json::parse(written)) f.problems.push_back("codec wrote invalid JSON for: " + fuzz_sample(input));
  auto again = json::parse_answer(parser, written);
  T back{};
  if (!again || !json::decode(*again, back) || json::encode(back) != written) {
    f.problems.push_back("record round trip differs for: " + fuzz_sample(input) + " wrote " + fuzz_sample(written));
  }
}

// Where the transcoder writes the text itself, as the client offers it (the
// whole text one value), it must be exactly what reading the answer into a
// record and writing that gives; and it must never take what a read refuses.
template <class T>
inline void fuzz_transcode(const std::string& input, simdjson::dom::parser& parser, FuzzFindings& f) {
  json::Scanner in(input);
  std::string direct;
  json::Writer w(direct, 4);
  if (!json::transcode(json::type_of<T>(), in, w) || !in.at_end()) return;
  ++f.transcoded;
  auto root = json::parse_answer(parser, input);
  T rec{};
  const bool read = root && json::decode(*root, rec);
  if (!read || direct != json::encode(rec, 4)) {
    f.problems.push_back(std::string(read ? "transcoding differs" : "transcoding takes what reading refuses") +
                         " for: " + fuzz_sample(input));
  }
}

// Where a record is read straight from the text, it must hold what a
// replacing read of the parsed text gives; and what a read refuses is
// never taken.
template <class T>
inline void fuzz_text_read(const std::string& input, simdjson::dom::parser& parser, FuzzFindings& f) {
  json::Scanner in(input);
  T direct{};
  if (!json::refill_from_text(json::replacing(direct), in) || !in.at_end()) return;
  ++f.text_read;
  auto root = json::parse_answer(parser, input);
  T rec{};
  const bool read = root && json::decode(*root, json::replacing(rec));
  if (!read || json::encode(direct) != json::encode(rec)) {
    f.problems.push_back(
        std::string(read ? "reading from text differs" : "reading from text takes what reading refuses") +
        " for: " + fuzz_sample(input));
  }
}

// Passing over a value never reads past the text (the sanitizers watch),
// and a valid value alone is passed over whole.
inline void fuzz_skip(const std::string& input, simdjson::dom::parser& parser, FuzzFindings& f) {
  json::Scanner in(input);
  const bool skipped = in.skip_value() && in.at_end();
  if (!skipped && parser.parse(input).error() == simdjson::SUCCESS) {
    f.problems.push_back("a valid value is not passed over whole: " + fuzz_sample(input));
  }
}

inline void fuzz_one(const std::string& input, simdjson::dom::parser& parser, FuzzFindings& f) {
  ++f.runs;
  fuzz_skip(input, parser, f);
  fuzz_transcode<FuzzPlain>(input, parser, f);
  fuzz_transcode<List<FuzzPlain>>(input, parser, f);
  fuzz_text_read<FuzzPlain>(input, parser, f);
  fuzz_text_read<List<FuzzPlain>>(input, parser, f);
  auto v = json::parse(input);
  if (v) {
    ++f.parsed;
    std::string written = json::encode(*v);
    auto back = json::parse(written);
    if (!back || !(*back == *v) || json::encode(*back) != written) {
      f.problems.push_back("value round trip differs for: " + fuzz_sample(input));
    }
  }
  // Differential check against simdjson on the whole input: both readers
  // implement the same grammar, except that simdjson refuses integers
  // beyond 64 bits, invalid UTF-8 and nesting beyond 1024 levels.
  simdjson::dom::element whole;
  auto code = parser.parse(input.data(), input.size(), true).get(whole);
  if (code == simdjson::SUCCESS && !v) {
    f.problems.push_back("simdjson accepts, parse() refuses (" + v.error().message() + "): " + fuzz_sample(input));
  }
  if (code != simdjson::SUCCESS && v && code != simdjson::DEPTH_ERROR) {
    // Allowed where the answer reader rewrites the text for simdjson.
    auto first = json::check_first_value(input);
    bool explained = false;
    for (const auto& r : first ? first->rewrites : std::vector<json::Rewrite>{}) {
      const auto expected = r.kind == json::Rewrite::Kind::LoneSurrogate ? simdjson::STRING_ERROR
                            : r.kind == json::Rewrite::Kind::InvalidByte ? simdjson::UTF8_ERROR
                                                                         : simdjson::NUMBER_ERROR;
      explained = explained || code == expected;
    }
    if (!explained) {
      f.problems.push_back(std::string("parse() accepts, simdjson refuses (") + simdjson::error_message(code) +
                           "): " + fuzz_sample(input));
    }
  }
  auto root = json::parse_answer(parser, input);
  if (!root) {
    if (v && code != simdjson::DEPTH_ERROR) {
      f.problems.push_back("parseAnswer refuses (" + root.error().message() +
                           ") what parse() takes: " + fuzz_sample(input));
    }
    return;
  }
  ++f.answered;
  // Keep the element's text: the round trips below reuse the parser.
  std::string first_text = json::raw_text(*root);
  auto reparsed = json::parse_answer(parser, first_text);
  if (!reparsed) {
    f.problems.push_back("raw_text is not valid JSON for: " + fuzz_sample(input));
    return;
  }
  fuzz_record_round_trip<FuzzRecord>(*reparsed, parser, f, input);
  reparsed = json::parse_answer(parser, first_text);
  if (reparsed) fuzz_record_round_trip<List<FuzzRecord>>(*reparsed, parser, f, input);
}

// Runs `iterations` mutated inputs (and every seed once) from `seed`.
inline FuzzFindings run_json_fuzz(uint64_t seed, size_t iterations) {
  FuzzFindings f;
  simdjson::dom::parser parser;
  FuzzRng rng(seed);
  for (const auto& s : fuzz_seeds()) fuzz_one(s, parser, f);
  for (size_t i = 0; i < iterations; ++i) {
    std::string input = rng.pick(fuzz_seeds());
    size_t rounds = 1 + rng.below(2);
    for (size_t r = 0; r < rounds; ++r) input = fuzz_mutate(rng, std::move(input));
    fuzz_one(input, parser, f);
  }
  return f;
}

}  // namespace vl::fuzz
