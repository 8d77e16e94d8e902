// Tokens of the GraphQL language: punctuators, names, numbers, strings and
// block strings, with white space, commas, comments and the byte order mark
// skipped. String tokens carry their decoded value.
#ifndef QUARN_GRAPHQL_LEXER_H_
#define QUARN_GRAPHQL_LEXER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "ast.h"

namespace quarn::graphql {

enum class Tok {
  kEof, kBang, kDollar, kAmp, kParenL, kParenR, kSpread, kColon, kEquals,
  kAt, kBracketL, kBracketR, kBraceL, kPipe, kBraceR,
  kName, kInt, kFloat, kString, kBlockString,
};

struct Token {
  Tok kind = Tok::kEof;
  std::string_view raw;  // the token's own characters in the source
  std::string value;     // decoded value of a string or block string
  Loc loc;
};

// Describes a token kind for messages: "\"{\"", "name", "end of file".
std::string TokenKindText(Tok kind);
// Describes a token for messages: "name \"foo\"", "\"}\"", "end of file".
std::string TokenText(const Token& t);

// Errors describe themselves in plain words and carry the location where
// the lexer stopped.
struct SyntaxError {
  Loc loc;
  std::string message;
};

class Lexer {
 public:
  // The source must outlive the lexer and every token it returns.
  explicit Lexer(std::string_view source);

  // The next token, or false with *error set.
  bool Next(Token* token, SyntaxError* error);

  // When off, block string tokens come without their value (which
  // BlockStringTokenValue gives from the token's raw text): most are
  // descriptions that the reader skips.
  void set_decode_block_strings(bool decode) { decode_block_strings_ = decode; }

 private:
  void SkipIgnored();
  Loc Here() const { return Loc{line_, static_cast<int>(pos_ - line_start_) + 1 - extra_bytes_}; }
  bool Fail(SyntaxError* error, Loc loc, std::string message);
  // Fails on the invalid UTF-8 byte at loc; context ends the message
  // ("", " in string", " in block string").
  bool FailInvalidByte(SyntaxError* error, Loc loc, char byte, std::string_view context);
  bool ReadNumber(Token* token, SyntaxError* error);
  bool ReadString(Token* token, SyntaxError* error);
  bool ReadBlockString(Token* token, SyntaxError* error);
  // Consumes one source character (valid UTF-8) of a string or comment at
  // pos_; false when the bytes there are not valid UTF-8.
  bool AdvanceChar(char32_t* rune);
  void NewLine(size_t next_pos);

  std::string_view src_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t line_start_ = 0;
  // Continuation bytes of multi-byte characters on the current line, so
  // that columns count characters rather than bytes.
  int extra_bytes_ = 0;
  bool decode_block_strings_ = true;
};

// The value of a block string from its raw content between the quotes:
// common indentation removed, leading and trailing blank lines dropped,
// line breaks normalised to LF.
std::string BlockStringValue(std::string_view raw);

// The value of a block string token from its raw text, quotes included.
std::string BlockStringTokenValue(std::string_view raw_token);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_LEXER_H_
