/*
 * Covers the lexer from three sides: the value rules of block strings on their own, whole token
 * sequences with their locations, and the message and position of each kind of error. Lex drives a
 * Lexer to the end or to the first error and is shared by the token and error tests. Tokens hold
 * views into the source, so a test that looks at them keeps the source in a named string.
 */
#include "lexer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarn::graphql {
namespace {

TEST(BlockStringValue, Table) {
  struct Case {
    std::string raw, want;
  };
  // In "first\n  second\n    third" the common indentation is 2, because the first line is not
  // measured; second loses it all and third keeps 2 spaces. In the case with tabs the first line
  // keeps both of its tabs for the same reason.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain", "plain"},
      {"  first line keeps its indent", "  first line keeps its indent"},
      {"\n    Hello,\n      World!\n\n    Yours,\n      GraphQL.\n  ", "Hello,\n  World!\n\nYours,\n  GraphQL."},
      {"\n\n  \n  text\n  \t\n\n", "text"},
      {"first\n  second\n    third", "first\nsecond\n  third"},
      {"a\r\n  b\r  c", "a\nb\nc"},
      {"\t\tx\n\t\ty", "\t\tx\ny"},
      {"  \n  ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockStringValue(c.raw), c.want) << c.raw;
}

// Returns the tokens before the end or the first error, without the kEof token. An error fails the
// test unless the caller passes a place for it, which is how a test says that it expects one.
std::vector<Token> Lex(std::string_view src, SyntaxError* error = nullptr) {
  Lexer lexer(src);
  std::vector<Token> out;
  SyntaxError e;
  while (true) {
    Token t;
    if (!lexer.Next(&t, &e)) {
      if (error) *error = e;
      else ADD_FAILURE() << e.message;
      return out;
    }
    if (t.kind == Tok::kEof) return out;
    out.push_back(t);
  }
}

TEST(Lexer, TokensValuesAndLocations) {
  // BOM, commas and comments are skipped; columns count characters, not
  // bytes; CR LF is one line break.
  const std::string src =
      "\xEF\xBB\xBF" "type, # comment \xC3\xA9\r\n"
      "\"\xC3\xA9\\u00e9\\u{1F600}\\uD83D\\uDE00\\n\" -12 3.5e-2 ...\n"
      "\"\"\"\n  a \\\"\"\" b\n  \"\"\" X";
  const std::vector<Token> tokens = Lex(src);
  ASSERT_EQ(tokens.size(), 7u);
  EXPECT_EQ(tokens[0].kind, Tok::kName);
  EXPECT_EQ(tokens[0].raw, "type");
  EXPECT_EQ(tokens[0].loc.line, 1);
  // The byte order mark takes up column 1.
  EXPECT_EQ(tokens[0].loc.col, 2);
  EXPECT_EQ(tokens[1].kind, Tok::kString);
  EXPECT_EQ(tokens[1].value, "\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80\n");
  EXPECT_EQ(tokens[1].loc.line, 2);
  EXPECT_EQ(tokens[2].kind, Tok::kInt);
  EXPECT_EQ(tokens[2].raw, "-12");
  // The é before this token is two bytes but one column; counted in bytes the number would be 35.
  EXPECT_EQ(tokens[2].loc.col, 34);
  EXPECT_EQ(tokens[3].kind, Tok::kFloat);
  EXPECT_EQ(tokens[4].kind, Tok::kSpread);
  EXPECT_EQ(tokens[5].kind, Tok::kBlockString);
  // The line before the closing quotes holds only spaces, so it is dropped, and the text line
  // loses its indent of 2.
  EXPECT_EQ(tokens[5].value, "a \"\"\" b");
  EXPECT_EQ(tokens[6].raw, "X");
  EXPECT_EQ(tokens[6].loc.line, 5);
  EXPECT_EQ(tokens[6].loc.col, 7);
}

// Long runs of plain text are skipped a word at a time: a quote, an
// escaped triple quote, a line break or a non-ASCII character at any place
// in the run must still be seen, with the line count and columns after it.
TEST(Lexer, BlockStringSpecialsAtEveryOffset) {
  // Each pair holds the source form and the value it must give; only the escaped triple quote
  // differs.
  const std::vector<std::pair<std::string, std::string>> specials = {
      {"\"", "\""}, {"\\\"\"\"", "\"\"\""}, {"\\", "\\"}, {"\xC3\xA9", "\xC3\xA9"}};
  // 20 characters span more than two words, so the special one lands on each position of a word
  // and in the tail. At least one "b" always follows it, or a quote would join the closing quotes
  // and end the string early.
  for (size_t at = 0; at < 20; ++at) {
    for (const auto& [raw, value] : specials) {
      const std::string run = std::string(at, 'a') + raw + std::string(20 - at, 'b');
      const std::string src = "\"\"\"" + run + "\"\"\" X";  // the tokens point into it
      const std::vector<Token> tokens = Lex(src);
      ASSERT_EQ(tokens.size(), 2u) << run;
      EXPECT_EQ(tokens[0].value, std::string(at, 'a') + value + std::string(20 - at, 'b'));
      EXPECT_EQ(tokens[1].raw, "X");
    }
    const std::string lines = std::string(at, 'a') + "\n" + std::string(20 - at, 'b');
    const std::string src = "\"\"\"" + lines + "\"\"\" X";
    const std::vector<Token> tokens = Lex(src);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1].loc.line, 2);
    // The second line has 20 - at letters, three quotes and a space before X; with at = 0 that is
    // 24 characters, so X is at column 25.
    EXPECT_EQ(tokens[1].loc.col, static_cast<int>(20 - at) + 5);
    SyntaxError e;
    Lex("\"\"\"" + std::string(at, 'a') + "\xFF" + std::string(20 - at, 'b') + "\"\"\"", &e);
    EXPECT_EQ(e.message, "invalid UTF-8 byte 0xFF in block string");
    // Three quotes and at letters come before the bad byte.
    EXPECT_EQ(e.loc.col, static_cast<int>(at) + 4);
  }
}

TEST(Lexer, Errors) {
  struct Case {
    std::string src;
    int line, col;
    std::string message;
  };
  // The position depends on the error: an open string points at its first quote, a number at the
  // character that broke it, an escape at its backslash. The bytes ED A0 80 would encode a
  // surrogate, which is not valid UTF-8, so the first of them is reported.
  const std::vector<Case> cases = {
      {"a \"open", 1, 3, "unterminated string: the closing double quote is missing on this line"},
      {"a \"open\nb\"", 1, 3, "unterminated string: the closing double quote is missing on this line"},
      {"\n  \"\"\"never", 2, 3, "unterminated block string: the closing \"\"\" is missing"},
      {"\"\"\"ends with escape \\\"\"\"", 1, 1, "unterminated block string: the closing \"\"\" is missing"},
      {"ab \xFF", 1, 4, "invalid UTF-8 byte 0xFF"},
      {"\"x\xC3\x28\"", 1, 3, "invalid UTF-8 byte 0xC3 in string"},
      {"\"\"\"\xED\xA0\x80\"\"\"", 1, 4, "invalid UTF-8 byte 0xED in block string"},
      {"# note \xFF\n", 1, 8, "invalid UTF-8 byte 0xFF"},
      {"\x01", 1, 1, "unexpected character U+0001"},
      {"\xC3\xA9", 1, 1, "unexpected character U+00E9"},
      {"'x'", 1, 1, "unexpected single quote; strings use double quotes"},
      {"..", 1, 1, "unexpected \".\"; did you mean \"...\"?"},
      {"1.", 1, 3, "invalid number: expected a digit after the decimal point but found end of file"},
      {"1e+", 1, 4, "invalid number: expected a digit in the exponent but found end of file"},
      {"12abc", 1, 3, "invalid number: expected a digit or the end of the number but found \"a\""},
      {"-x", 1, 2, "invalid number: expected a digit but found \"x\""},
      {"\"\\u12\"", 1, 2, "invalid Unicode escape sequence in string"},
      {"\"\\u{110000}\"", 1, 2, "invalid Unicode escape sequence in string"},
      {"\"\\uD800\"", 1, 2, "invalid Unicode escape sequence in string: a lone surrogate"},
      {"\"\\uDC00\"", 1, 2, "invalid Unicode escape sequence in string: a lone surrogate"},
  };
  for (const Case& c : cases) {
    // A fresh error for each case: if the lexer wrongly succeeds, the message stays empty and the
    // comparison fails.
    SyntaxError e;
    Lex(c.src, &e);
    EXPECT_EQ(e.message, c.message) << c.src;
    EXPECT_EQ(e.loc.line, c.line) << c.src;
    EXPECT_EQ(e.loc.col, c.col) << c.src;
  }
}

}  // namespace
}  // namespace quarn::graphql
