#include "lexer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "quarn/utf8.h"

namespace quarn::graphql {
namespace {

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// True for characters that a block string can step over by moving pos_ alone. Line ends would also
// change the line count, quotes and backslashes may belong to a delimiter, and non-ASCII bytes
// need validation and a column correction.
bool IsPlainBlockChar(char c) {
  return static_cast<unsigned char>(c) < 0x80 && c != '"' && c != '\\' && c != '\n' && c != '\r';
}
bool IsNameContinue(char c) { return IsNameStart(c) || IsDigit(c); }

// The end of the run of plain block string characters from pos, eight
// bytes at a time while no byte of a word is special: a word has a byte b
// exactly when (w ^ b * kOnes) has a zero byte, which the classic
// (x - kOnes) & ~x & kHigh detects.
size_t PlainBlockRunEnd(std::string_view s, size_t pos) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  auto has_byte = [](uint64_t w, unsigned char b) {
    // The exclusive or turns each byte equal to b into zero. Looking for 0x22, a byte 0x22 becomes
    // 0x00, and subtracting 1 borrows and sets its high bit, which the mask keeps.
    const uint64_t x = w ^ (kOnes * b);
    return (x - kOnes) & ~x & kHigh;
  };
  while (pos + 8 <= s.size()) {
    uint64_t w;
    // Copying avoids a misaligned read, as pos can be any offset. Byte order does not matter,
    // since the test only asks whether the word holds a special byte, not where.
    std::memcpy(&w, s.data() + pos, 8);
    // A word with a special or non-ASCII byte is not skipped; the byte loop below goes through it
    // to find the exact place. That loop also handles a tail of fewer than eight bytes.
    if ((w & kHigh) | has_byte(w, '"') | has_byte(w, '\\') | has_byte(w, '\n') | has_byte(w, '\r')) break;
    pos += 8;
  }
  while (pos < s.size() && IsPlainBlockChar(s[pos])) ++pos;
  return pos;
}

// Printable ASCII is shown in quotes; control characters, DEL and everything above are shown by
// code point with at least four hex digits, such as U+0001 or U+00E9, so that messages stay
// readable.
std::string CharName(char32_t r) {
  char buf[32];
  if (r >= 0x20 && r < 0x7F) {
    std::snprintf(buf, sizeof buf, "\"%c\"", static_cast<char>(r));
  } else {
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
  }
  return buf;
}

// -1 marks a character that is not a hex digit, so callers must test the sign before they add the
// value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Covers both halves of a pair. ReadString handles leading halves first, so there this test
// catches a trailing half that stands alone.
bool IsSurrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

}  // namespace

std::string TokenKindText(Tok kind) {
  switch (kind) {
    case Tok::kEof: return "end of file";
    case Tok::kBang: return "\"!\"";
    case Tok::kDollar: return "\"$\"";
    case Tok::kAmp: return "\"&\"";
    case Tok::kParenL: return "\"(\"";
    case Tok::kParenR: return "\")\"";
    case Tok::kSpread: return "\"...\"";
    case Tok::kColon: return "\":\"";
    case Tok::kEquals: return "\"=\"";
    case Tok::kAt: return "\"@\"";
    case Tok::kBracketL: return "\"[\"";
    case Tok::kBracketR: return "\"]\"";
    case Tok::kBraceL: return "\"{\"";
    case Tok::kPipe: return "\"|\"";
    case Tok::kBraceR: return "\"}\"";
    case Tok::kName: return "a name";
    case Tok::kInt: return "an integer";
    case Tok::kFloat: return "a float";
    case Tok::kString: return "a string";
    case Tok::kBlockString: return "a block string";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "a token";
}

std::string TokenText(const Token& t) {
  switch (t.kind) {
    case Tok::kName: return "name \"" + std::string(t.raw) + "\"";
    case Tok::kInt: return "integer " + std::string(t.raw);
    case Tok::kFloat: return "float " + std::string(t.raw);
    // Strings are named by kind only, so a long description never ends up inside a message.
    default: return TokenKindText(t.kind);
  }
}

Lexer::Lexer(std::string_view source) : src_(source) {}

// Returns false at all times, so a reader can fill in the error and leave with a single return
// statement.
bool Lexer::Fail(SyntaxError* error, Loc loc, std::string message) {
  error->loc = loc;
  error->message = std::move(message);
  return false;
}

bool Lexer::FailInvalidByte(SyntaxError* error, Loc loc, char byte, std::string_view context) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "invalid UTF-8 byte 0x%02X",
                static_cast<unsigned>(static_cast<unsigned char>(byte)));
  return Fail(error, loc, std::string(buf).append(context));
}

// next_pos is the offset of the first byte after the line break. The extra byte count must go back
// to zero with it, because Here subtracts it from a distance measured from the line start.
void Lexer::NewLine(size_t next_pos) {
  ++line_;
  line_start_ = next_pos;
  extra_bytes_ = 0;
}

// Does not count lines, so callers have to deal with CR and LF before they call it. It returns
// false before pos_ or the column correction has changed.
bool Lexer::AdvanceChar(char32_t* rune) {
  const unsigned char c = static_cast<unsigned char>(src_[pos_]);
  if (c < 0x80) {
    *rune = c;
    ++pos_;
    return true;
  }
  const DecodedRune d = DecodeRune(src_, pos_);
  if (!d.valid) return false;
  *rune = d.rune;
  pos_ += d.width;
  // A character of width 2 adds one extra byte, so it moves the column by 1 while pos_ moves by 2.
  extra_bytes_ += static_cast<int>(d.width) - 1;
  return true;
}

void Lexer::SkipIgnored() {
  while (pos_ < src_.size()) {
    const char c = src_[pos_];
    if (c == ' ' || c == '\t' || c == ',') {
      ++pos_;
    } else if (c == '\n') {
      NewLine(++pos_);
    } else if (c == '\r') {
      ++pos_;
      // CR LF is taken as one break; otherwise the LF would count a second line.
      if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
      NewLine(pos_);
    } else if (src_.substr(pos_, 3) == "\xEF\xBB\xBF") {
      // The mark's three bytes count as one column, so a name right after it at the start of the
      // source is at column 2. It is skipped wherever it appears between tokens.
      pos_ += 3;
      extra_bytes_ += 2;
    } else if (c == '#') {
      // A comment runs to the end of the line; invalid UTF-8 inside it is
      // left for the token reader to report.
      ++pos_;
      // The line end is left in place, so that the outer loop counts it.
      while (pos_ < src_.size() && src_[pos_] != '\n' && src_[pos_] != '\r') {
        const size_t before = pos_;
        const int extra_before = extra_bytes_;
        char32_t r;
        if (!AdvanceChar(&r)) {
          // pos_ stays on the invalid byte. Next then finds no token starting there and reports it
          // at its own column: in "# note \xFF" that is column 8.
          pos_ = before;
          extra_bytes_ = extra_before;
          return;
        }
      }
    } else {
      return;
    }
  }
}

bool Lexer::Next(Token* token, SyntaxError* error) {
  SkipIgnored();
  token->value.clear();
  token->loc = Here();
  const size_t start = pos_;
  if (pos_ >= src_.size()) {
    token->kind = Tok::kEof;
    token->raw = {};
    return true;
  }
  const char c = src_[pos_];
  auto punct = [&](Tok kind, size_t width) {
    token->kind = kind;
    token->raw = src_.substr(start, width);
    pos_ += width;
    return true;
  };
  switch (c) {
    case '!': return punct(Tok::kBang, 1);
    case '$': return punct(Tok::kDollar, 1);
    case '&': return punct(Tok::kAmp, 1);
    case '(': return punct(Tok::kParenL, 1);
    case ')': return punct(Tok::kParenR, 1);
    case ':': return punct(Tok::kColon, 1);
    case '=': return punct(Tok::kEquals, 1);
    case '@': return punct(Tok::kAt, 1);
    case '[': return punct(Tok::kBracketL, 1);
    case ']': return punct(Tok::kBracketR, 1);
    case '{': return punct(Tok::kBraceL, 1);
    case '|': return punct(Tok::kPipe, 1);
    case '}': return punct(Tok::kBraceR, 1);
    case '.':
      if (src_.substr(pos_, 3) == "...") return punct(Tok::kSpread, 3);
      return Fail(error, token->loc, "unexpected \".\"; did you mean \"...\"?");
    case '"':
      if (src_.substr(pos_, 3) == "\"\"\"") return ReadBlockString(token, error);
      return ReadString(token, error);
    default:
      break;
  }
  if (IsNameStart(c)) {
    while (pos_ < src_.size() && IsNameContinue(src_[pos_])) ++pos_;
    token->kind = Tok::kName;
    token->raw = src_.substr(start, pos_ - start);
    return true;
  }
  if (c == '-' || IsDigit(c)) return ReadNumber(token, error);
  const DecodedRune d = DecodeRune(src_, pos_);
  if (!d.valid) {
    return FailInvalidByte(error, token->loc, c, "");
  }
  if (c == '\'') {
    return Fail(error, token->loc, "unexpected single quote; strings use double quotes");
  }
  return Fail(error, token->loc, "unexpected character " + CharName(d.rune));
}

// Checks the form of a number but does not convert it: the digits stay in raw, so length and size
// cannot overflow here.
bool Lexer::ReadNumber(Token* token, SyntaxError* error) {
  const size_t start = pos_;
  bool is_float = false;
  // Takes a run of digits and fails when there is none, which is what rejects "-", "1." and "1e+".
  auto digits = [&]() -> bool {
    if (pos_ >= src_.size() || !IsDigit(src_[pos_])) return false;
    while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
    return true;
  };
  auto bad = [&](const char* want) {
    std::string got = pos_ < src_.size() ? CharName(static_cast<unsigned char>(src_[pos_]))
                                         : "end of file";
    // A lone byte would give the wrong name: the first byte of é is 0xC3 and would be reported as
    // U+00C3, so the whole character is decoded.
    if (pos_ < src_.size() && static_cast<unsigned char>(src_[pos_]) >= 0x80) {
      const DecodedRune d = DecodeRune(src_, pos_);
      got = d.valid ? CharName(d.rune) : "an invalid UTF-8 byte";
    }
    return Fail(error, Here(), std::string("invalid number: expected ") + want + " but found " + got);
  };
  if (src_[pos_] == '-') ++pos_;
  // A leading zero must be the whole integer part: 0, -0 and 0.5 pass, while 01 fails at its
  // second digit.
  if (pos_ < src_.size() && src_[pos_] == '0') {
    ++pos_;
    if (pos_ < src_.size() && IsDigit(src_[pos_])) {
      return Fail(error, Here(), "invalid number: a number must not start with the digit 0 followed by another digit");
    }
  } else if (!digits()) {
    return bad("a digit");
  }
  if (pos_ < src_.size() && src_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (!digits()) return bad("a digit after the decimal point");
  }
  if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < src_.size() && (src_[pos_] == '+' || src_[pos_] == '-')) ++pos_;
    if (!digits()) return bad("a digit in the exponent");
  }
  // A number must not run into a name or another dot. Without this check 12abc would become the
  // tokens 12 and abc; instead it fails at column 3. 1.2.3 fails at its second dot.
  if (pos_ < src_.size() && (src_[pos_] == '.' || IsNameStart(src_[pos_]))) {
    return bad("a digit or the end of the number");
  }
  token->kind = is_float ? Tok::kFloat : Tok::kInt;
  token->raw = src_.substr(start, pos_ - start);
  return true;
}

bool Lexer::ReadString(Token* token, SyntaxError* error) {
  const size_t start = pos_;
  const Loc start_loc = token->loc;
  ++pos_;
  std::string& out = token->value;
  while (true) {
    if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r') {
      return Fail(error, start_loc, "unterminated string: the closing double quote is missing on this line");
    }
    const char c = src_[pos_];
    if (c == '"') {
      ++pos_;
      break;
    }
    if (c == '\\') {
      const Loc esc_loc = Here();
      ++pos_;
      if (pos_ >= src_.size()) continue;  // reported as unterminated above
      const char e = src_[pos_++];
      switch (e) {
        case '"': out += '"'; continue;
        case '\\': out += '\\'; continue;
        case '/': out += '/'; continue;
        case 'b': out += '\b'; continue;
        case 'f': out += '\f'; continue;
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'u': break;
        default: {
          --pos_;
          return Fail(error, esc_loc, "invalid escape sequence in string: only \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\u are allowed");
        }
      }
      // \uXXXX or \u{X...}, with surrogate pairs written as two escapes.
      auto read_code = [&](uint32_t* value) -> bool {
        if (pos_ < src_.size() && src_[pos_] == '{') {
          ++pos_;
          uint32_t v = 0;
          int n = 0;
          while (pos_ < src_.size() && src_[pos_] != '}') {
            const int h = HexValue(src_[pos_]);
            if (h < 0 || v > 0x10FFFF) return false;
            v = v * 16 + static_cast<uint32_t>(h);
            ++pos_;
            ++n;
          }
          if (pos_ >= src_.size() || n == 0 || v > 0x10FFFF) return false;
          ++pos_;
          *value = v;
          return true;
        }
        if (pos_ + 4 > src_.size()) return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
          const int h = HexValue(src_[pos_ + i]);
          if (h < 0) return false;
          v = v * 16 + static_cast<uint32_t>(h);
        }
        pos_ += 4;
        *value = v;
        return true;
      };
      const char* bad_escape = "invalid Unicode escape sequence in string";
      uint32_t v;
      if (!read_code(&v)) return Fail(error, esc_loc, bad_escape);
      if (v >= 0xD800 && v <= 0xDBFF) {
        uint32_t trail = 0;
        if (src_.substr(pos_, 2) != "\\u") return Fail(error, esc_loc, std::string(bad_escape) + ": a lone surrogate");
        pos_ += 2;
        if (!read_code(&trail) || trail < 0xDC00 || trail > 0xDFFF) {
          return Fail(error, esc_loc, std::string(bad_escape) + ": a lone surrogate");
        }
        v = 0x10000 + ((v - 0xD800) << 10) + (trail - 0xDC00);
      } else if (IsSurrogate(v)) {
        return Fail(error, esc_loc, std::string(bad_escape) + ": a lone surrogate");
      }
      AppendUtf8(out, static_cast<char32_t>(v));
      continue;
    }
    const Loc char_loc = Here();
    const size_t before = pos_;
    char32_t r;
    if (!AdvanceChar(&r)) {
      return FailInvalidByte(error, char_loc, c, " in string");
    }
    out.append(src_.substr(before, pos_ - before));
  }
  token->kind = Tok::kString;
  token->raw = src_.substr(start, pos_ - start);
  return true;
}

bool Lexer::ReadBlockString(Token* token, SyntaxError* error) {
  const size_t start = pos_;
  const Loc start_loc = token->loc;
  pos_ += 3;
  while (true) {
    if (pos_ >= src_.size()) {
      return Fail(error, start_loc, "unterminated block string: the closing \"\"\" is missing");
    }
    const char c = src_[pos_];
    if (IsPlainBlockChar(c)) {
      // Runs of ASCII other than quotes, backslashes and line ends need
      // no decoding.
      pos_ = PlainBlockRunEnd(src_, pos_ + 1);
      continue;
    }
    if (c == '"' && src_.substr(pos_, 3) == "\"\"\"") {
      pos_ += 3;
      break;
    }
    if (c == '\\' && src_.substr(pos_, 4) == "\\\"\"\"") {
      pos_ += 4;
      continue;
    }
    if (c == '\n') {
      NewLine(++pos_);
      continue;
    }
    if (c == '\r') {
      ++pos_;
      if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
      NewLine(pos_);
      continue;
    }
    const Loc char_loc = Here();
    char32_t r;
    if (!AdvanceChar(&r)) {
      return FailInvalidByte(error, char_loc, c, " in block string");
    }
  }
  token->kind = Tok::kBlockString;
  token->raw = src_.substr(start, pos_ - start);
  if (decode_block_strings_) token->value = BlockStringTokenValue(token->raw);
  return true;
}

// raw_token must include both sets of quotes, hence at least 6 characters: """a""" has 7, which
// leaves 1 for the content.
std::string BlockStringTokenValue(std::string_view raw_token) {
  const std::string_view raw = raw_token.substr(3, raw_token.size() - 6);
  constexpr std::string_view kEscapedQuotes = "\\\"\"\"";
  // Without an escape the content can be used in place, with no copy.
  if (raw.find(kEscapedQuotes) == std::string_view::npos) return BlockStringValue(raw);
  // The lexer took each \""" as one unit, left to right, as this does.
  std::string unescaped;
  // Each replacement turns four characters into three, so the result never outgrows this.
  unescaped.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw.substr(i, 4) == kEscapedQuotes) {
      unescaped += "\"\"\"";
      i += 4;
    } else {
      unescaped += raw[i++];
    }
  }
  return BlockStringValue(unescaped);
}

namespace {

// A tab counts as one character, like a space. A result equal to the line's length means that the
// line is blank.
size_t IndentOf(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

// Calls f(index, line) for each line of raw; lines end at LF, CR or CR LF.
template <class F>
void ForEachLine(std::string_view raw, F f) {
  size_t begin = 0;
  size_t index = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' || raw[i] == '\r') {
      f(index++, raw.substr(begin, i - begin));
      // Steps over the LF of a CR LF pair, which would otherwise produce an extra empty line.
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      begin = i + 1;
    }
  }
  // The text after the last break is a line even when empty, so f is called at least once, also
  // for empty input.
  f(index, raw.substr(begin));
}

}  // namespace

std::string BlockStringValue(std::string_view raw) {
  // One pass finds the common indentation of the lines after the first and
  // the first and last lines that are not blank (removing indentation
  // keeps a line blank or not), a second one copies what remains.
  constexpr size_t kNone = std::string_view::npos;
  size_t common = kNone;
  size_t first = kNone, last = 0;
  ForEachLine(raw, [&](size_t i, std::string_view line) {
    const size_t indent = IndentOf(line);
    // Blank lines do not take part, so a short indent before the closing quotes cannot lower the
    // common indentation.
    if (indent == line.size()) return;
    // The first line starts right after the opening quotes, so its indentation says nothing about
    // the others. For lines indented by 4 and 6 the result is 4, and the second keeps 2 spaces.
    if (i > 0 && indent < common) common = indent;
    if (first == kNone) first = i;
    last = i;
  });
  std::string out;
  if (first == kNone) return out;
  out.reserve(raw.size());
  ForEachLine(raw, [&](size_t i, std::string_view line) {
    if (i < first || i > last) return;
    // Writing the break here, before each line but the first kept one, turns CR and CR LF into LF
    // and leaves none at the end.
    if (i > first) out += '\n';
    // A blank line between others can be shorter than the common indentation, and remove_prefix
    // must not be given more than the line holds. common is still kNone when only the first line
    // has text.
    if (i > 0 && common != kNone) line.remove_prefix(std::min(common, line.size()));
    out.append(line);
  });
  return out;
}

}  // namespace quarn::graphql
