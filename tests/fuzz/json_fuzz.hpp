/*
 * Checks the JSON code against itself: no expected outputs are stored, and different ways of
 * reading one input have to agree. run_json_fuzz() sends the seed documents, then mutated copies,
 * through fuzz_one(), which compares parse(), the first-value read, skip() and the record codec.
 * FuzzRecord and its parts exist only as targets for the codec. One FuzzFindings is passed by
 * reference through every check and gathers the counts and problems. All random choices come from
 * one FuzzRng, so adding or removing a draw shifts every later choice of a run.
 */
#pragma once
// A deterministic mutation fuzzer for the JSON reader: it mutates seed
// documents (truncation, byte flips, deep nesting, invalid UTF-8, huge
// strings and numbers, splices) and feeds each result to parse() (files),
// to the first-value reading of answers and through it to the record codec,
// whole and one list element at a time. Every input must give a value or
// an error; where a value comes back, the round trips that must hold are
// checked. Findings are collected, never thrown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/codec.hpp"
#include "platform/json/reader.hpp"

namespace vl::fuzz {

using json::List;
using json::Map;

// A custom scalar read from a number or a string of digits; null fails.
struct FuzzCount {
  int64_t v = 0;
  static const json::TypeDesc& json_type() {
    // Built on the first call and then shared. The unary plus turns each lambda, which captures
    // nothing, into a plain function pointer.
    static const json::TypeDesc kT = json::custom_scalar<FuzzCount>(
        +[](FuzzCount& c, json::Reader& in) -> Status {
          VL_TRY_ASSIGN(std::string_view s, in.raw());
          // Takes off one pair of quotes, so "30" and 30 read alike. The size check keeps a single
          // quote character from counting as both ends.
          if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
          // At most 17 digits get through, which always fit int64_t, so stoll() cannot throw. A
          // sign, fraction, exponent or empty text fails: -5 is refused for its minus,
          // 9223372036854775808 for its 19 digits.
          if (!s.empty() && s.size() < 18 && s.find_first_not_of("0123456789") == std::string_view::npos) {
            c.v = std::stoll(std::string(s));
            return {};
          }
          return fail("bad count");
        },
        +[](const FuzzCount& c, json::Writer& w) { w.int64(c.v); }, "FuzzCount");
    return kT;
  }
};

// The member names differ in case from the JSON names given in describe(); the latter are what the
// seeds use.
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
  // A List can be null as well as empty, which fuzz_elements() relies on. This plain vector has no
  // null state, but its elements do.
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
    // OmitEmpty is given to one of each related pair (opt but not opt_child, count but not
    // opt_count, opt_when but not when), so both ways of writing an empty value are exercised.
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

// splitmix64: the same sequence on every platform.
class FuzzRng {
 public:
  explicit FuzzRng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    // The state moves by an odd constant and wraps modulo 2^64, so it takes every 64-bit value
    // before repeating, and a seed of 0 works like any other.
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // For n == 0 nothing is drawn and the result is 0, which avoids a division by zero.
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
  template <class C>
  const auto& pick(const C& c) {
    // The container must not be empty, since below(0) would still give index 0. The result refers
    // into the container, which has to outlive it.
    return c[below(std::size(c))];
  }

 private:
  uint64_t s_;
};

inline const std::vector<std::string>& fuzz_seeds() {
  // Static, because pick() hands out references into it. Not every seed is meant to decode: some
  // hold values that FuzzCount refuses, such as -5, or numbers outside the range of int64_t or
  // double.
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

// Applies one mutation, chosen at random. The result may equal the input, for example when a cut
// falls at the very end.
inline std::string fuzz_mutate(FuzzRng& rng, std::string s) {
  static const char kBytes[] = {'[', ']', '{',  '}',    '"',    '\\',   ',',    ':',    '0', '-', 'e', '.',
                                ' ', 'u', '\0', '\xff', '\xc0', '\xed', '\xf4', '\x80', 'n', 't', '1', '\n'};
  // No entry contains a zero byte, so inserting one through its char pointer takes it whole.
  static const char* const kBadUtf8[] = {
      "\xff",         "\xc0\xaf", "\xed\xa0\x80",        "\xe2\x82", "\xf4\x90\x80\x80",
      "\xf0\x9f\x98", "\x80",     "\xf8\x88\x80\x80\x80"};
  static const char* const kNumbers[] = {
      "1e400", "-0", "9223372036854775808", "18446744073709551616",          "1.5", "\"30\"", "-",
      "01",    "1e", "0.0000001",           "123456789012345678901234567890"};
  // 1024 and 1025 lie on either side of the depth limit used for answers below.
  static const size_t kDepths[] = {10, 1000, 1024, 1025, 10000, 10001, 50000};
  // May equal s.size(), which insert(), erase() and substr() accept as the end.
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
      // substr() makes a copy first, so the string can be inserted into itself.
      s.insert(pos, s.substr(rng.below(s.size() + 1), rng.below(64)));
      break;
    case 5: {
      size_t depth = rng.pick(kDepths);
      bool object = rng.below(2) == 0;
      std::string open = object ? R"({"items":)" : "[";
      std::string prefix;
      prefix.reserve(depth * open.size());
      for (size_t i = 0; i < depth; ++i) prefix += open;
      // One time in three only half the closers are added, leaving the text unfinished: depth 10
      // then gets 10 openers and 5 closers.
      s = prefix + s + std::string(rng.below(3) == 0 ? depth / 2 : depth, object ? '}' : ']');
      break;
    }
    case 6: {
      // Puts the bytes right after the next quote, which often lands them inside a string or key;
      // without a quote they go in at `pos`.
      size_t q = s.find('"', pos);
      s.insert(q == std::string::npos ? pos : q + 1, rng.pick(kBadUtf8));
      break;
    }
    case 7: {
      std::string big(1000 + rng.below(70000), 'a');
      // Overwrites a character every 1 to 200 places. A quote or backslash among them can end the
      // string early or start an escape.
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
    // Case 10, the last of the eleven: a run of 1 to 400 copies of one digit.
    default:
      s.insert(pos, std::string(rng.below(400) + 1, static_cast<char>('0' + rng.below(10))));
      break;
  }
  return s;
}

// The counts show how far inputs got, so a run without problems but with a count near zero has
// tested little. `decoded` can rise twice for one input, as two record shapes are tried.
struct FuzzFindings {
  size_t runs = 0;
  size_t parsed = 0;    // parse() gave a value
  size_t answered = 0;  // the first value was read
  size_t decoded = 0;   // the record codec read the answer
  size_t elements = 0;  // a list of records was read one element at a time
  std::vector<std::string> problems;
};

inline std::string fuzz_sample(const std::string& input) {
  std::string out;
  for (char c : input.substr(0, 120)) {
    // Where char is signed, a byte such as 0xff would be negative and the shift below would index
    // outside kHex.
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

// The first value of `text`, as an answer's is read.
inline Result<json::Value> fuzz_first_value(std::string_view text) {
  json::Value v;
  // The limit of 1024 has to match the other answer reads here, since fuzz_one() and its helpers
  // compare their outcomes and messages.
  VL_TRY(json::decode(text, json::ref(v), 1024));
  return v;
}

// Reads an answer into a record (or a list of records) and checks that
// what the codec writes reads back to the same text, and that a fault in
// the text wins over a type error as reading the whole value first would.
template <class T>
inline void fuzz_record_round_trip(const std::string& input, const Result<json::Value>& first, FuzzFindings& f) {
  T rec{};
  const Status read = json::decode(input, json::ref(rec), 1024);
  // If the plain read failed, the record read must fail with the same message. If it succeeded,
  // the record may still fail on a type, which is no finding and returns below.
  if (!first && (read || read.error().message() != first.error().message())) {
    f.problems.push_back("a record read does not fail with the text's fault for: " + fuzz_sample(input));
  }
  if (!read) return;
  ++f.decoded;
  std::string written = json::encode(rec);
  if (!json::parse(written)) f.problems.push_back("codec wrote invalid JSON for: " + fuzz_sample(input));
  T back{};
  // Compares two written texts rather than the input, whose spacing, unknown keys and key case
  // need not survive. Decoding comes first, as `back` counts only once that has worked.
  if (!json::decode(written, back) || json::encode(back) != written) {
    f.problems.push_back("record round trip differs for: " + fuzz_sample(input) + " wrote " + fuzz_sample(written));
  }
}

// Elements handed on one at a time are those reading the whole list gives,
// and a list that fails, fails with the same error.
class FuzzElements final : public json::ElementUse {
 public:
  // Drops what was gathered so far, so only the list begun last counts, and notes whether it is
  // null or a real list.
  Status restart(bool null) override {
    written.clear();
    written.push_back(null ? "null" : "[");
    return {};
  }
  Status use(const void* element) override {
    // The cast holds only while the list being read has FuzzRecord elements. Keeping the text
    // means nothing depends on how long the element lives.
    written.push_back(json::encode(*static_cast<const FuzzRecord*>(element)));
    return {};
  }
  std::vector<std::string> written;
};

inline void fuzz_elements(const std::string& input, FuzzFindings& f) {
  List<FuzzRecord> whole;
  const Status read = json::decode(input, json::ref(whole), 1024);
  List<FuzzRecord> through;
  FuzzElements elements;
  json::Reader in(input, 1024);
  Status each = json::decode_elements(in, json::ref(through), &through, elements);
  // finish() is asked even after a failure, and its error replaces an earlier one, so a fault in
  // the text wins over a type error here too.
  if (auto rest = in.finish(); !rest) each = rest;
  if (read.has_value() != each.has_value() || (!read && read.error().message() != each.error().message())) {
    f.problems.push_back("elements one at a time fail otherwise for: " + fuzz_sample(input));
    return;
  }
  if (!read || elements.written.empty()) return;
  ++f.elements;
  // Same form as FuzzElements::written: a null list gives just "null", an empty one just "[", and
  // two records give three entries.
  std::vector<std::string> want{whole ? "[" : "null"};
  for (const auto& r : whole ? *whole : std::vector<FuzzRecord>{}) want.push_back(json::encode(r));
  if (elements.written != want) f.problems.push_back("elements one at a time differ for: " + fuzz_sample(input));
}

inline void fuzz_one(const std::string& input, FuzzFindings& f) {
  ++f.runs;
  auto v = json::parse(input);
  if (v) {
    ++f.parsed;
    std::string written = json::encode(*v);
    auto back = json::parse(written);
    // The order matters: `back` may be dereferenced only after the first test. The last test also
    // catches values that compare equal but are written differently.
    if (!back || !(*back == *v) || json::encode(*back) != written) {
      f.problems.push_back("value round trip differs for: " + fuzz_sample(input));
    }
  }
  // A text the file reader takes reads as the same first value (nesting
  // within an answer's limit); passing over it checks what reading does.
  auto first = fuzz_first_value(input);
  // Needs a reader of its own that starts at the beginning. Only success or failure is compared
  // with the first-value read, not the message.
  json::Reader skipping(input, 1024);
  const Status skipped = skipping.skip();
  if (first.has_value() != skipped.has_value()) {
    f.problems.push_back("passing over and reading the first value disagree for: " + fuzz_sample(input));
  }
  if (v && first && !(*first == *v)) f.problems.push_back("the first value differs for: " + fuzz_sample(input));
  // The one excused difference is nesting deeper than 1024 that parse() still accepts.
  if (v && !first && first.error().message() != "exceeded max depth") {
    f.problems.push_back("the first value is refused (" + first.error().message() +
                         ") where parse() takes it: " + fuzz_sample(input));
  }
  if (first) ++f.answered;
  // Both shapes are tried on every input: one starting with { suits the single record, one
  // starting with [ the list.
  fuzz_record_round_trip<FuzzRecord>(input, first, f);
  fuzz_record_round_trip<List<FuzzRecord>>(input, first, f);
  fuzz_elements(input, f);
}

// Runs `iterations` mutated inputs (and every seed once) from `seed`.
inline FuzzFindings run_json_fuzz(uint64_t seed, size_t iterations) {
  FuzzFindings f;
  FuzzRng rng(seed);
  // The seeds run unmutated and use no draws. They count as runs too, so `runs` ends above
  // `iterations`.
  for (const auto& s : fuzz_seeds()) fuzz_one(s, f);
  for (size_t i = 0; i < iterations; ++i) {
    // A copy, since the mutations must not alter the shared seeds.
    std::string input = rng.pick(fuzz_seeds());
    // One or two mutations, so faults can combine, such as a splice that is then cut short.
    size_t rounds = 1 + rng.below(2);
    for (size_t r = 0; r < rounds; ++r) input = fuzz_mutate(rng, std::move(input));
    fuzz_one(input, f);
  }
  return f;
}

}  // namespace vl::fuzz
