/*
 * Trims, quotes, formats, splits and rewrites text. The functions that look at characters rather
 * than bytes go through DecodeRune and move on by the width it returns, which is 1 for an invalid
 * byte, so a broken sequence never stops them from advancing. TrimSpace and Split return views
 * into their argument, so the caller's text must outlive the result; the functions that build text
 * return strings of their own.
 */
#include "quarn/text.h"

#include <charconv>
#include <cstdio>
#include <cmath>

#include "quarn/utf8.h"

namespace quarn {

namespace {

// The white space among the ASCII bytes: tab, LF, VT, FF, CR and space.
bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  // ASCII ends are decided without decoding; most texts have them.
  while (!s.empty() && static_cast<unsigned char>(s.front()) < 0x80) {
    if (!IsAsciiSpace(static_cast<unsigned char>(s.front()))) break;
    s.remove_prefix(1);
  }
  while (!s.empty() && static_cast<unsigned char>(s.back()) < 0x80) {
    if (!IsAsciiSpace(static_cast<unsigned char>(s.back()))) break;
    s.remove_suffix(1);
  }
  const bool ascii_front = s.empty() || static_cast<unsigned char>(s.front()) < 0x80;
  const bool ascii_back = s.empty() || static_cast<unsigned char>(s.back()) < 0x80;
  if (ascii_front && ascii_back) return s;
  // Reached only when a non-ASCII byte is left at one end. These loops decode every character and
  // take ASCII space as well, so a mixed run such as a space, U+00A0 and another space goes as a
  // whole.
  size_t begin = 0;
  while (begin < s.size()) {
    DecodedRune d = DecodeRune(s, begin);
    if (!d.valid || !IsUnicodeSpace(d.rune)) break;
    begin += d.width;
  }
  size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last rune.
    size_t start = end - 1;
    // Continuation bytes have the form 10xxxxxx. For U+3000, the bytes E3 80 80, start steps back
    // twice and stops on E3. No character is longer than four bytes, so the search goes no further
    // back.
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    DecodedRune d = DecodeRune(s, start);
    // The decoded character must end exactly at end. With C2 A0 80 the search stops on C2, but the
    // character there covers only two of the three bytes, so the stray 80 is kept as text and
    // trimming stops.
    if (!d.valid || start + d.width != end || !IsUnicodeSpace(d.rune)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

bool IsBlank(std::string_view s) { return TrimSpace(s).empty(); }

namespace {

// Characters that are not letters, marks, numbers, punctuation, symbols or
// the ASCII space: controls, format characters, separators, private use and
// non-characters. Unassigned code points are treated as printable.
bool IsPrintable(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  // Covers the controls from 0x80 to 0x9F, the no-break space and the soft hyphen.
  if (r <= 0xA0 || r == 0xAD) return false;
  struct Range { char32_t lo, hi; };
  static constexpr Range kNonPrint[] = {
      {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},
      {0x890, 0x891},     {0x8E2, 0x8E2},     {0x1680, 0x1680},   {0x180E, 0x180E},
      {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
      {0x3000, 0x3000},   {0xD800, 0xF8FF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
      {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
      {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
      {0xF0000, 0x10FFFF},
  };
  for (const Range& range : kNonPrint) {
    if (r >= range.lo && r <= range.hi) return false;
  }
  return true;
}

// Writes exactly the given number of digits, highest first and with leading zeros: 0xA0 in four
// digits uses the shifts 12, 8, 4 and 0 and gives "00a0".
void AppendHex(std::string& out, uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRune(s, i);
    if (!d.valid) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(s[i]), 2);
      // Only this one byte is escaped; decoding starts afresh at the next, which may begin a valid
      // character.
      i += 1;
      continue;
    }
    const char32_t r = d.rune;
    // Tested before IsPrintable, which would let both characters through without a backslash.
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (IsPrintable(r)) {
      out.append(s.substr(i, d.width));
    } else {
      switch (r) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (r < 0x20 || r == 0x7F) {
            out += "\\x";
            AppendHex(out, r, 2);
          } else if (r < 0x10000) {
            out += "\\u";
            AppendHex(out, r, 4);
          } else {
            out += "\\U";
            AppendHex(out, r, 8);
          }
      }
    }
    i += d.width;
  }
  out += '"';
  return out;
}

std::string FormatOneDecimal(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[400];  // room for the largest double in fixed notation
  // A small negative value keeps its sign when it rounds to zero: -0.04 gives "-0.0".
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string FormatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e+06".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, res.ptr - buf);
  bool neg = false;
  if (sci.front() == '-') {
    neg = true;
    sci.remove_prefix(1);
  }
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  // std::from_chars reads a minus sign but rejects a plus, so a "+" after the "e" is skipped
  // first.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp);
  std::string out = neg ? "-" : "";
  // 123456 is 1.23456e+05 and stays plain; 1234567 has exponent 6 and is written as 1.234567e+06.
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    const int a = exp < 0 ? -exp : exp;
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
  }
  if (exp < 0) {
    out += "0.";
    // 0.0001 has exponent -4, so three zeros go between the point and the digit.
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
    return out;
  }
  // The number of digits before the point. 1200 has the digits "12" and exponent 3, so int_len is
  // 4 and two zeros are added; 2.5 has "25" and exponent 0, so the point goes after the first
  // digit.
  const size_t int_len = static_cast<size_t>(exp) + 1;
  if (digits.size() <= int_len) {
    out += digits;
    out.append(int_len - digits.size(), '0');
  } else {
    out.append(digits, 0, int_len);
    out += '.';
    out.append(digits, int_len);
  }
  return out;
}

// Neighbouring separators and one at the end give empty pieces: "a,,b" splits into "a", "" and
// "b". sep must not be empty, since the search moves on by its length.
std::vector<std::string_view> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + sep.size();
  }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ToLowerTowardAscii(std::string_view s) {
  std::string out;
  // Enough for every input: the two special characters shrink to one byte and everything else
  // keeps its length.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      ++i;
      continue;
    }
    const DecodedRune d = DecodeRune(s, i);
    if (d.valid && d.rune == 0x212A) {
      out += 'k';
    } else if (d.valid && d.rune == 0x130) {
      out += 'i';
    } else {
      out.append(s.substr(i, d.width));
    }
    i += d.width;
  }
  return out;
}

// Text already put in is not searched again, and matches do not overlap: replacing "aa" by "b" in
// "aaa" gives "ba".
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(s.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(s.substr(start));
  return out;
}

}  // namespace quarn
