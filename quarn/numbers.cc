/*
 * Parses integers and doubles from text that must be a number as a whole: blanks or leftover
 * characters are syntax errors. ParseInt and ParseFloat skip underscores while scanning and then
 * let UnderscoresOk judge their places on the untouched input. ParseDecimalInt checks for plain
 * digits and leaves the overflow check to ParseInt, while ParseFloat builds a checked copy for
 * strtod. Malformed input gives kSyntax even if its value would also be out of range.
 */
#include "quarn/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace quarn {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHexDigit(char c) {
  c = Lower(c);
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// 99 lies above every base in use, so the single test d >= base in ParseInt rejects other
// characters as well as digits too large for the base.
int DigitValue(char c) {
  c = Lower(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

// Underscores must stand between digits, or between a base prefix and a
// digit. s holds the number with its sign.
bool UnderscoresOk(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! other
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    // The prefix counts as a digit, so "0x_1f" passes while "_1" does not.
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && IsHexDigit(c))) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    // An underscore before a point, sign or exponent letter fails here, as in "1_.5"; one after
    // them fails above, as in "1._5".
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

}  // namespace

std::string_view NumErrorText(NumError e) {
  return e == NumError::kRange ? "value out of range" : "parse error";
}

std::expected<int64_t, NumError> ParseInt(std::string_view s0) {
  std::string_view s = s0;
  if (s.empty()) return std::unexpected(NumError::kSyntax);
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
    if (s.empty()) return std::unexpected(NumError::kSyntax);
  }
  int base = 10;
  if (s[0] == '0') {
    // A prefix needs something after it; a bare "0x" falls to the octal branch, where x is no
    // digit.
    if (s.size() >= 3 && Lower(s[1]) == 'x') {
      base = 16, s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
      base = 8, s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'b') {
      base = 2, s.remove_prefix(2);
    } else {
      base = 8, s.remove_prefix(1);
      if (s.empty()) return 0;
    }
  }
  bool underscores = false;
  uint64_t v = 0;
  // Largest magnitude allowed: 2^63 with a minus sign, 2^63 - 1 without.
  const uint64_t limit = neg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  bool overflow = false;
  for (char c : s) {
    if (c == '_') {
      underscores = true;
      continue;
    }
    const int d = DigitValue(c);
    if (d >= base) return std::unexpected(NumError::kSyntax);
    // After an overflow the scan goes on, so that a bad character further along still gives
    // kSyntax.
    if (!overflow) {
      // Dividing the limit avoids a product that could wrap. For 9223372036854775808 without a
      // sign, the last step has v = 922337203685477580 against a quotient of 922337203685477579,
      // so it overflows; with a minus sign the quotient is 922337203685477580 and the digit fits.
      if (v > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
        overflow = true;
      } else {
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      }
    }
  }
  if (underscores && !UnderscoresOk(s0)) return std::unexpected(NumError::kSyntax);
  if (overflow) return std::unexpected(NumError::kRange);
  // 2^63 does not fit in int64_t to be negated, so the minimum is returned directly.
  if (neg) return v == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v);
  return static_cast<int64_t>(v);
}

std::expected<int64_t, NumError> ParseDecimalInt(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::unexpected(NumError::kSyntax);
  for (char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(NumError::kSyntax);
  }
  // Leading zeros are fine in base 10; strip them so they do not trip the
  // octal reading of ParseInt.
  std::string normalized(s.substr(0, s.size() - digits.size()));
  size_t first = digits.find_first_not_of('0');
  // All zeros leave a single "0"; "-007" becomes "-7".
  normalized += first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
  return ParseInt(normalized);
}

std::expected<double, NumError> ParseFloat(std::string_view s0) {
  std::string_view s = s0;
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  std::string_view rest = s.substr(i);
  std::string lower;
  for (char c : rest) lower += Lower(c);
  if (lower == "inf" || lower == "infinity") {
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (lower == "nan" && i == 0) return std::numeric_limits<double>::quiet_NaN();
  if (lower == "nan") return std::unexpected(NumError::kSyntax);

  bool hex = rest.size() >= 2 && rest[0] == '0' && Lower(rest[1]) == 'x';
  std::string clean(s.substr(0, i));
  size_t j = 0;
  if (hex) {
    clean += "0x";
    j = 2;
  }
  bool digits = false, dot = false, underscores = false;
  for (; j < rest.size(); ++j) {
    const char c = rest[j];
    if (c == '_') {
      underscores = true;
      continue;
    }
    if (c == '.') {
      if (dot) return std::unexpected(NumError::kSyntax);
      dot = true;
      clean += c;
      continue;
    }
    if ((c >= '0' && c <= '9') || (hex && IsHexDigit(c))) {
      digits = true;
      clean += c;
      continue;
    }
    break;
  }
  if (!digits) return std::unexpected(NumError::kSyntax);
  // e is a digit in a hex mantissa, so p marks the exponent there.
  if (j < rest.size() && Lower(rest[j]) == (hex ? 'p' : 'e')) {
    clean += rest[j++];
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) clean += rest[j++];
    bool exp_digits = false;
    for (; j < rest.size(); ++j) {
      const char c = rest[j];
      if (c == '_') {
        underscores = true;
        continue;
      }
      if (c < '0' || c > '9') break;
      exp_digits = true;
      clean += c;
    }
    if (!exp_digits) return std::unexpected(NumError::kSyntax);
  } else if (hex) {
    // strtod would take "0x1.8" without an exponent; this syntax does not.
    return std::unexpected(NumError::kSyntax);
  }
  if (j != rest.size()) return std::unexpected(NumError::kSyntax);
  if (underscores && !UnderscoresOk(s0)) return std::unexpected(NumError::kSyntax);

  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(clean.c_str(), &end);
  if (end != clean.c_str() + clean.size()) return std::unexpected(NumError::kSyntax);
  // Underflow can also set ERANGE; its tiny or zero result is returned as a value.
  if (errno == ERANGE && std::isinf(v)) return std::unexpected(NumError::kRange);
  return v;
}

}  // namespace quarn
