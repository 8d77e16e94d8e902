// Small text helpers used across the system: trimming with Unicode space,
// the double-quoted form of messages, and the shortest number formats.
#ifndef QUARN_TEXT_H_
#define QUARN_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Removes leading and trailing white space, Unicode spaces included.
std::string_view TrimSpace(std::string_view s);
bool IsBlank(std::string_view s);

// Double-quoted text with backslash escapes (\a \b \f \n \r \t \v \\ \",
// \xHH for invalid bytes and ASCII controls, \uHHHH and \UHHHHHHHH for other
// unprintable characters); printable characters stay as they are.
std::string Quote(std::string_view s);

// Shortest text that reads back as the same double, in plain notation when
// the decimal exponent is from -4 to 5 and with an exponent of at least two
// digits otherwise: 42, 2.5, 123456, 1.234567e+06, 1e-05, +Inf, NaN.
std::string FormatFloat(double v);

// One decimal place, rounded, as report lines print a share: 66.7, 100.0,
// -0.5; infinities as +Inf and -Inf, not-a-number as NaN.
std::string FormatOneDecimal(double v);

// Splits at every occurrence of sep; an empty input gives one empty piece.
std::vector<std::string_view> Split(std::string_view s, std::string_view sep);

std::string Join(const std::vector<std::string>& parts, std::string_view sep);

std::string ToLowerAscii(std::string_view s);

// Lower case as far as it can yield ASCII: ASCII letters, plus the Kelvin
// sign and the capital I with dot above, whose lower case is "k" and "i".
// Other characters stay as they are. Enough for comparing with ASCII words
// and for slugs that keep only ASCII letters and digits.
std::string ToLowerTowardAscii(std::string_view s);

// Replaces every occurrence of from (non-empty) by to.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

}  // namespace quarn

#endif  // QUARN_TEXT_H_
