// The line editor driven by the bytes a terminal sends: the line, the cursor
// and the suggestions that result, without a terminal.

#include "platform/prompt/editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/prompt/keys.hpp"

namespace vl::prompt {
namespace {

// Feeds `bytes` to a decoder and every key to the editor; returns the last
// outcome.
Outcome type(LineEditor& editor, std::string_view bytes) {
  // The decoder lives for one call, so a sequence left unfinished at the end of `bytes` does not
  // carry over to the next call. Keys after an ending key are still applied and replace its
  // outcome, so an ending key has to come last.
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed(bytes, keys);
  Outcome last = Outcome::Continue;
  for (const auto& k : keys) last = editor.apply(k);
  return last;
}

// Suggests "id-<word>-1" and "id-<word>-2" for the word before the cursor,
// counting how often it is asked.
struct EchoCompleter {
  // The call operator is const and the completer is handed over as a temporary, so the count lives
  // with the test, in an int that must outlive the editor.
  int* calls;
  std::vector<Suggestion> operator()(const Document& d) const {
    ++*calls;
    std::string w(d.get_word_before_cursor());
    return {{"id-" + w + "-1", "first " + w}, {"id-" + w + "-2", "second " + w}};
  }
};

TEST(LineEditor, KeySequencesGiveLineAndCursor) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
    // A byte offset, not a count of characters: in the wide character case Left moves from 6 to 3,
    // and the inserted x leaves the cursor at 4.
    std::size_t cursor;
  };
  // Some literals are split in two because a \x escape takes in as many hex digits as follow:
  // "\x1f" directly followed by b would be read as one escape.
  const Case cases[] = {
      {"plain text", "abc", "abc", 3},
      {"backspace", "abc\x7f", "ab", 2},
      {"ctrl-h is backspace", "abc\x08\x08", "a", 1},
      {"backspace at start does nothing",
       "\x7f\x7f"
       "a",
       "a", 1},
      {"left then insert", "ac\x1b[Db", "abc", 2},
      {"left past start stays", "a\x1b[D\x1b[D\x1b[Dx", "xa", 1},
      {"right past end stays", "ab\x1b[C\x1b[C", "ab", 2},
      {"home and end", "bc\x1b[Ha\x1b[Fd", "abcd", 4},
      {"home and end, tilde forms", "bc\x1b[1~a\x1b[4~d", "abcd", 4},
      {"home and end, SS3 forms", "bc\x1bOHa\x1bOFd", "abcd", 4},
      {"ctrl-a and ctrl-e",
       "bc\x01"
       "a\x05"
       "d",
       "abcd", 4},
      {"delete under the cursor", "abc\x1b[H\x1b[3~", "bc", 0},
      {"ctrl-d deletes on a non-empty line", "abc\x01\x04", "bc", 0},
      {"ctrl-k and ctrl-u", "abcd\x1b[D\x1b[D\x0b", "ab", 2},
      {"ctrl-u kills before the cursor", "abcd\x1b[D\x15", "d", 0},
      {"UTF-8 is one character", "h\xc3\xa9\x7f", "h", 1},
      {"wide character and left", "\xe4\xb8\xad\xe6\x96\x87\x1b[Dx", "\xe4\xb8\xadx\xe6\x96\x87", 4},
      {"emoji deleted whole", "a\xf0\x9f\x98\x80\x7f", "a", 1},
      {"control characters are dropped",
       "a\x07\x0e\x1f"
       "b",
       "ab", 2},
      {"invalid UTF-8 is dropped",
       "a\xff\xc3(\x80"
       "b",
       "a(b", 3},
      {"C1 control is dropped",
       "a\xc2\x9b"
       "b",
       "ab", 2},
      {"unknown escape sequence is dropped", "a\x1b[15;5~\x1b[?25hb", "ab", 2},
      {"lone escape then a key", "a\x1bxb", "axb", 3},
      {"up and down with no suggestions", "ab\x1b[A\x1b[B", "ab", 2},
  };
  for (const auto& c : cases) {
    LineEditor editor(nullptr);
    // None of these keys may end the input. Ctrl-D in particular only deletes here, because the
    // line still holds text when it arrives.
    EXPECT_EQ(type(editor, c.keys), Outcome::Continue) << c.name;
    EXPECT_EQ(editor.Line(), c.line) << c.name;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.name;
  }
}

TEST(LineEditor, EndingKeys) {
  struct Case {
    std::string keys;
    Outcome outcome;
  };
  // Ctrl-D ends the input only on an empty line, whether nothing was typed or, as in "ab" with two
  // backspaces, it was all deleted again. Ctrl-C and Ctrl-Z act with or without text.
  const Case cases[] = {
      {"abc\r", Outcome::Accept},      {"abc\n", Outcome::Accept},
      {"\x04", Outcome::EndOfInput},   {"ab\x7f\x7f\x04", Outcome::EndOfInput},
      {"abc\x03", Outcome::Interrupt}, {"\x03", Outcome::Interrupt},
      {"abc\x1a", Outcome::Suspend},   {"\x1a", Outcome::Suspend},
  };
  for (const auto& c : cases) {
    LineEditor editor(nullptr);
    EXPECT_EQ(type(editor, c.keys), c.outcome) << c.keys;
  }
}

TEST(KeyDecoder, SequencesCutBetweenReadsAreKeptWhole) {
  const std::string bytes = "a\xc3\xa9\x1b[3~\xe4\xb8\xad\x1b[Db";
  std::vector<Key> whole;
  KeyDecoder().feed(bytes, whole);
  // Tries each inner cut, so both parts hold at least one byte. A cut at 2 falls inside the
  // two-byte character: its first byte has to wait in the decoder until the second feed completes
  // it.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed(std::string_view(bytes).substr(0, cut), keys);
    decoder.feed(std::string_view(bytes).substr(cut), keys);
    // Text keys may be split at the cut; joined they are the same.
    std::vector<Key> joined;
    for (auto& k : keys) {
      // Only neighbouring Text keys are merged. Two Delete or Left keys in a row would stay apart,
      // so a sequence decoded twice still shows up as a difference.
      if (!joined.empty() && joined.back().kind == KeyKind::Text && k.kind == KeyKind::Text) {
        joined.back().text += k.text;
      } else {
        joined.push_back(k);
      }
    }
    EXPECT_EQ(joined, whole) << "cut at " << cut;
  }
  const std::vector<Key> want{{KeyKind::Text, "a\xc3\xa9"},
                              {KeyKind::Delete, ""},
                              {KeyKind::Text, "\xe4\xb8\xad"},
                              {KeyKind::Left, ""},
                              {KeyKind::Text, "b"}};
  // The loop only compares the decoder with itself; this pins the uncut result to known keys, so
  // an error common to both ways of feeding is caught too.
  EXPECT_EQ(whole, want);
}

TEST(LineEditor, TabStepsThroughSuggestionsReplacingTheWordBeforeTheCursor) {
  int calls = 0;
  LineEditor editor(EchoCompleter{&calls});
  EXPECT_EQ(calls, 1);  // the list is shown before anything is typed
  type(editor, "foo ba");
  ASSERT_EQ(editor.suggestions().size(), 2u);
  EXPECT_EQ(editor.suggestions()[0].Description, "first ba");
  // Taken after the typing and before the first Tab, so that any later rise comes from stepping
  // through the list.
  const int typed = calls;

  type(editor, "\t");
  EXPECT_EQ(editor.Line(), "foo id-ba-1");
  EXPECT_EQ(editor.cursor(), editor.Line().size());
  EXPECT_EQ(editor.selected(), 0u);
  // The second Tab replaces the inserted "id-ba-1" as a whole. It does not complete it as a new
  // word, although it now stands before the cursor.
  type(editor, "\t");
  EXPECT_EQ(editor.Line(), "foo id-ba-2");
  type(editor, "\t");  // wraps around
  EXPECT_EQ(editor.Line(), "foo id-ba-1");
  type(editor, "\x1b[Z");  // shift-tab steps back
  EXPECT_EQ(editor.Line(), "foo id-ba-2");
  type(editor, "\x1b[A");  // up too
  EXPECT_EQ(editor.Line(), "foo id-ba-1");
  EXPECT_EQ(calls, typed) << "stepping must not ask the completer again";
  EXPECT_EQ(editor.suggestions()[1].Description, "second ba");

  // Typing after a choice asks again, for the new word.
  type(editor, "x");
  // The x makes the chosen text an ordinary word again: the completer is asked for "id-ba-1x", and
  // no entry is selected in the new list.
  EXPECT_GT(calls, typed);
  EXPECT_FALSE(editor.selected());
  EXPECT_EQ(editor.suggestions()[0].text, "id-id-ba-1x-1");
}

TEST(LineEditor, TabReplacesOnlyTheWordBeforeTheCursor) {
  int calls = 0;
  LineEditor editor(EchoCompleter{&calls});
  type(editor, "ab cd\x1b[D");  // cursor between c and d
  type(editor, "\t");
  // The word before the cursor is "c", from byte 3 to 4. Its six-byte replacement ends at 3 + 6 =
  // 9, and the d behind the cursor stays where it was.
  EXPECT_EQ(editor.Line(), "ab id-c-1d");
  EXPECT_EQ(editor.cursor(), 9u);
  type(editor, "\t");
  EXPECT_EQ(editor.Line(), "ab id-c-2d");
  EXPECT_EQ(editor.cursor(), 9u);
}

TEST(LineEditor, TabWithoutSuggestionsChangesNothing) {
  // This completer exists but returns an empty list, unlike the null one used elsewhere; Tab must
  // cope with having no entry to select.
  LineEditor editor([](const Document&) { return std::vector<Suggestion>{}; });
  type(editor, "ab\t\t");
  EXPECT_EQ(editor.Line(), "ab");
  EXPECT_EQ(editor.cursor(), 2u);
  EXPECT_FALSE(editor.selected());
}

TEST(LineEditor, APastedLineIsOneInsertion) {
  int calls = 0;
  const std::string big(1 << 20, 'x');
  // The limit equals the size of the paste, so the whole text just fits and none of it is cut.
  LineEditor editor(EchoCompleter{&calls}, big.size());
  EXPECT_EQ(type(editor, big), Outcome::Continue);
  EXPECT_EQ(editor.Line().size(), big.size());
  EXPECT_EQ(editor.cursor(), big.size());
  // One call when the editor is built and one for the paste. Inserting character by character
  // would ask over a million times.
  EXPECT_EQ(calls, 2);
}

TEST(LineEditor, TheLineStopsAtItsLimitAndSaysSo) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
    bool overflowed;
  };
  // The limit cuts what is being inserted, not what is already there: "123456" leaves room for two
  // bytes, so of "abc" typed at offset 4 only "ab" goes in and "56" is kept. The mark outlasts a
  // backspace, since the line still lacks what was cut, and goes once the line is empty.
  const Case cases[] = {
      {"up to the limit", "12345678", "12345678", false},
      {"a paste past it is cut", "1234567890", "12345678", true},
      {"typing past it", "12345678x", "12345678", true},
      {"inserted in the middle", "123456\x1b[D\x1b[Dabc", "1234ab56", true},
      // U+00E9 is two bytes and would end one byte past the limit.
      {"a character is not split", "1234567\xc3\xa9", "1234567", true},
      {"still marked after deleting some", "1234567890\x7f", "1234567", true},
      {"cleared when the line is emptied", "1234567890\x15ok", "ok", false},
  };
  for (const auto& c : cases) {
    LineEditor editor(nullptr, 8);
    type(editor, c.keys);
    EXPECT_EQ(editor.Line(), c.line) << c.name;
    EXPECT_EQ(editor.overflowed(), c.overflowed) << c.name;
  }
}

TEST(Document, WordBeforeCursor) {
  EXPECT_EQ(Document("abc", 3).get_word_before_cursor(), "abc");
  EXPECT_EQ(Document("ab cd", 5).get_word_before_cursor(), "cd");
  // Only the part before the cursor counts: at offset 4 the d is left out.
  EXPECT_EQ(Document("ab cd", 4).get_word_before_cursor(), "c");
  EXPECT_EQ(Document("ab ", 3).get_word_before_cursor(), "");
  EXPECT_EQ(Document("ab\tcd", 5).get_word_before_cursor(), "ab\tcd");  // only blanks separate words
  // A cursor past the end is pulled back to the length of the text.
  EXPECT_EQ(Document("abc", 99).cursor(), 3u);
}

}  // namespace
}  // namespace vl::prompt
