// Number parsing with the syntax the command lines and the CSV typing share.
#ifndef QUARN_NUMBERS_H_
#define QUARN_NUMBERS_H_

#include <cstdint>
#include <expected>
#include <string_view>

namespace quarn {

enum class NumError { kSyntax, kRange };

// "parse error" or "value out of range".
std::string_view NumErrorText(NumError e);

// Signed 64-bit integer with optional sign and base prefix: 0x/0X hex,
// 0o/0O or a bare leading 0 octal, 0b/0B binary; an underscore may stand
// between two digits or between the prefix and a digit.
std::expected<int64_t, NumError> ParseInt(std::string_view s);

// Plain base-10 signed 64-bit integer: optional sign and digits only.
std::expected<int64_t, NumError> ParseDecimalInt(std::string_view s);

// 64-bit float: optional sign; decimal digits with optional point, fraction
// and exponent; or 0x hex mantissa with a mandatory p exponent; underscores
// only between digits; inf, infinity and nan in any case. Overflow to
// infinity is a range error.
std::expected<double, NumError> ParseFloat(std::string_view s);

}  // namespace quarn

#endif  // QUARN_NUMBERS_H_
