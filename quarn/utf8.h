// UTF-8 decoding with the usual strictness: overlong forms, surrogates and
// values above U+10FFFF are invalid and decode as U+FFFD of width 1.
#ifndef QUARN_UTF8_H_
#define QUARN_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quarn {

inline constexpr char32_t kRuneError = 0xFFFD;

struct DecodedRune {
  char32_t rune;
  size_t width;  // bytes consumed, at least 1
  bool valid;
};

// Decodes the rune starting at s[pos]; pos must be < s.size().
DecodedRune DecodeRune(std::string_view s, size_t pos);

bool IsValidUtf8(std::string_view s);

void AppendUtf8(std::string& out, char32_t rune);

// s with every byte that is not part of a valid UTF-8 character replaced
// by U+FFFD, so that text matching sees such a byte as one character.
std::string ReplaceInvalidUtf8(std::string_view s);

// Unicode white space: the ASCII space characters, U+0085, U+00A0 and the
// space separators of categories Zs, Zl and Zp.
bool IsUnicodeSpace(char32_t r);

}  // namespace quarn

#endif  // QUARN_UTF8_H_
