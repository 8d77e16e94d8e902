/*
 * Guesses a column's type by elimination: every type starts as possible, and each non-empty cell
 * strikes out those it does not fit. TypeVote holds these flags for one column, and columnTypes
 * feeds one vote per header from the leading rows. Dates are matched by small parsers that each
 * consume the front of a shared view, so a format is a chain of them ending in a check that
 * nothing is left over.
 */
#include "column_types.h"

#include <algorithm>

#include "quarn/numbers.h"
#include "quarn/profile.h"
#include "quarn/text.h"

namespace quarn::csv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes exactly n digits.
bool Digits(std::string_view& s, size_t n, int* out) {
  // On failure neither the view nor the output changes, since the value is built up locally first.
  if (s.size() < n) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  s.remove_prefix(n);
  return true;
}

bool Literal(std::string_view& s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

int DaysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: February has 29 days in 2000 and 2024 but
  // 28 in 1900.
  if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
  return kDays[month - 1];
}

bool CalendarDate(std::string_view& s) {
  int year, month, day;
  if (!Digits(s, 4, &year) || !Literal(s, '-') || !Digits(s, 2, &month) || !Literal(s, '-') ||
      !Digits(s, 2, &day)) {
    return false;
  }
  // The month test has to come before DaysIn, which uses the month as an array index.
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(month, year);
}

// Hours of one or two digits, then :MM:SS, then an optional fraction.
bool TimeOfDay(std::string_view& s) {
  int hour, minute, second;
  // Two digits are tried first, so 10:00:00 is not read as hour 1; 9:05:00 falls through to the
  // single digit.
  if (s.size() >= 2 && IsDigit(s[0]) && IsDigit(s[1])) {
    Digits(s, 2, &hour);
  } else if (!Digits(s, 1, &hour)) {
    return false;
  }
  if (!Literal(s, ':') || !Digits(s, 2, &minute) || !Literal(s, ':') || !Digits(s, 2, &second)) {
    return false;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  // A separator without a digit behind it is left in the view, and the caller's check for
  // leftovers then rejects the cell.
  if (s.size() >= 2 && (s[0] == '.' || s[0] == ',') && IsDigit(s[1])) {
    size_t n = 2;
    while (n < s.size() && IsDigit(s[n])) ++n;
    s.remove_prefix(n);
  }
  return true;
}

bool Zone(std::string_view& s) {
  if (Literal(s, 'Z')) return true;
  // The length check covers the whole form, such as +02:00, and makes the fixed offsets below
  // valid.
  if (s.size() < 6 || (s[0] != '+' && s[0] != '-') || s[3] != ':') return false;
  std::string_view hh = s.substr(1, 2), mm = s.substr(4, 2);
  int h, m;
  if (!Digits(hh, 2, &h) || !Digits(mm, 2, &m) || h > 24 || m > 60) return false;
  s.remove_prefix(6);
  return true;
}

bool DateOnly(std::string_view s) { return CalendarDate(s) && s.empty(); }

bool DateTimeWithZone(std::string_view s) {
  return CalendarDate(s) && Literal(s, 'T') && TimeOfDay(s) && Zone(s) && s.empty();
}

bool DateSpaceTime(std::string_view s) {
  return CalendarDate(s) && Literal(s, ' ') && TimeOfDay(s) && s.empty();
}

bool IsBoolWord(std::string_view v) {
  // "false" is the longest word, so longer cells are turned away before a lowercase copy is made.
  if (v.size() > 5) return false;
  static constexpr std::string_view boolValues[] = {"true", "false", "yes", "no", "t", "f"};
  const std::string lower = ToLowerAscii(v);
  for (std::string_view w : boolValues) {
    if (lower == w) return true;
  }
  return false;
}

}  // namespace

bool isDate(std::string_view value) {
  // Each matcher takes its own copy of the view, so a failed attempt does not disturb the next. A
  // T between date and time requires a zone; a space allows none.
  return DateOnly(value) || DateTimeWithZone(value) || DateSpaceTime(value);
}

void TypeVote::Add(std::string_view raw_cell) {
  const std::string_view v = TrimSpace(raw_cell);
  if (v.empty()) return;
  any_ = true;
  // Flags only ever go from true to false, so a type already ruled out is not parsed for again.
  // Blank cells returned above and rule out nothing.
  if (integer_ && !ParseDecimalInt(v)) integer_ = false;
  if (number_ && !ParseFloat(v)) number_ = false;
  if (boolean_ && !IsBoolWord(v)) boolean_ = false;
  if (date_ && !isDate(v)) date_ = false;
}

std::string TypeVote::Result() const {
  // With no non-empty cell all flags are still true, so this test must come first or an empty
  // column would be called integer. The order below settles cells that fit several types. A column
  // holding "yes" and "2024-01-01" loses every flag and ends as string.
  if (!any_) return "string";
  if (integer_) return "integer";
  if (number_) return "number";
  if (boolean_) return "boolean";
  if (date_) return "date";
  return "string";
}

std::string inferType(const std::vector<std::string>& samples) {
  TypeVote vote;
  for (const std::string& s : samples) vote.Add(s);
  return vote.Result();
}

std::vector<std::string> columnTypes(const std::vector<std::string>& header,
                                     const std::vector<std::vector<std::string>>& rows) {
  std::vector<TypeVote> votes(header.size());
  const size_t n = std::min(rows.size(), kTypeRows);
  for (size_t r = 0; r < n; ++r) {
    // Short rows cast no vote for the columns they lack, and cells beyond the header are ignored.
    for (size_t i = 0; i < header.size() && i < rows[r].size(); ++i) votes[i].Add(rows[r][i]);
  }
  std::vector<std::string> types;
  for (const TypeVote& v : votes) types.push_back(v.Result());
  return types;
}

std::string renderColumns(const std::vector<std::string>& header,
                          const std::vector<std::string>& types) {
  std::string out = "# Columns\n\n| Name | Type |\n| --- | --- |\n";
  for (size_t i = 0; i < header.size(); ++i) {
    out += "| ";
    out += SanitizeCell(header[i]);
    out += " | ";
    // A header without a matching type is still listed, as a string.
    out += SanitizeCell(i < types.size() ? types[i] : "string");
    out += " |\n";
  }
  return out;
}

}  // namespace quarn::csv
