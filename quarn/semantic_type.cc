#include "quarn/semantic_type.h"

#include <re2/re2.h>

#include "quarn/text.h"

namespace quarn {
namespace {

const RE2& reUUID() {
  static const RE2 re(
      R"(^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$)");
  return re;
}
const RE2& reISOTime() {
  static const RE2 re(
      R"(^\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2})?(\.\d+)?(Z|[+-]\d{2}:?\d{2})?)?$)");
  return re;
}
const RE2& reMonetary() {
  static const RE2 re(R"(^[\$€£¥]\s?-?\d[\d,]*(\.\d{2})?$|^-?\d[\d,]*\.\d{2}$)");
  return re;
}

// Compiled at program start, only read afterwards.
[[maybe_unused]] const bool kPatternsReady = (reUUID(), reISOTime(), reMonetary(), true);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool InBooleanSet(std::string_view v) {
  if (v.size() > 5) return false;
  char lower[5];
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view word(lower, v.size());
  static constexpr std::string_view booleanSet[] = {"true", "false", "0", "1", "t",
                                                    "f",    "yes",   "no", "y", "n"};
  for (std::string_view w : booleanSet) {
    if (word == w) return true;
  }
  return false;
}

// Cheap necessary conditions keep the expressions off values that cannot
// match; the expressions alone decide. Values that begin with "-" or a
// digit never get here (IsPlainMonetary decides them), so only the first
// byte of a currency sign is looked for.
bool MayBeMonetary(std::string_view v) {
  const unsigned char c = static_cast<unsigned char>(v[0]);
  return c == '$' || c == 0xE2 || c == 0xC2;
}

// The expression's second branch, -?\d[\d,]*\.\d{2}, by hand: a value
// that begins with "-" or a digit cannot match the first, which begins
// with a currency sign.
bool IsPlainMonetary(std::string_view v) {
  size_t i = v[0] == '-' ? 1 : 0;
  const size_t n = v.size();
  if (i >= n || !IsDigit(v[i])) return false;
  if (n < i + 4 || v[n - 3] != '.' || !IsDigit(v[n - 2]) || !IsDigit(v[n - 1])) return false;
  for (++i; i < n - 3; ++i) {
    if (!IsDigit(v[i]) && v[i] != ',') return false;
  }
  return true;
}

bool MayBeIsoTime(std::string_view v) {
  return v.size() >= 10 && IsDigit(v[0]) && IsDigit(v[1]) && IsDigit(v[2]) && IsDigit(v[3]) &&
         v[4] == '-';
}

// reEmail by hand: one "@" with text before it, no white space of the
// expression's \s (space, tab, LF, CR, form feed) anywhere, and a "." in
// the domain with text on both sides. Every other byte, valid UTF-8 or
// not, is a character the expression's classes admit (it sees a byte that
// is not valid UTF-8 as U+FFFD). Called for every new value of every
// column, where the expression's shared cache costs more than the test.
bool IsEmail(std::string_view v) {
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '@') {
      if (at != std::string_view::npos) return false;
      at = i;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      return false;
    }
  }
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view domain = v.substr(at + 1);
  const size_t dot = domain.find('.', 1);
  return dot != std::string_view::npos && dot + 1 < domain.size();
}

}  // namespace

uint8_t SemanticTests(std::string_view v) {
  if (v.empty()) return 0;
  uint8_t tests = 0;
  if (IsEmail(v)) tests |= kSemEmail;
  if (v.size() == 36 && RE2::PartialMatch(v, reUUID())) tests |= kSemUuid;
  if (MayBeIsoTime(v) && RE2::PartialMatch(v, reISOTime())) tests |= kSemIsoTime;
  if (v[0] == '-' || IsDigit(v[0])) {
    if (IsPlainMonetary(v)) tests |= kSemMonetary;
  } else if (MayBeMonetary(v) && RE2::PartialMatch(v, reMonetary())) {
    tests |= kSemMonetary;
  }
  if (InBooleanSet(v)) tests |= kSemBoolean;
  return tests;
}

void SemanticTally::Add(uint8_t tests, int64_t count) {
  kept_ += count;
  for (int i = 0; i < 5; ++i) {
    if (tests & (1u << i)) passed_[i] += count;
  }
}

void SemanticTally::Merge(const SemanticTally& other) {
  kept_ += other.kept_;
  for (int i = 0; i < 5; ++i) passed_[i] += other.passed_[i];
}

std::string SemanticTally::Result() const {
  if (kept_ == 0) return "";
  static constexpr const char* kNames[] = {"email", "uuid", "iso-timestamp", "monetary",
                                           "boolean"};
  const double threshold = 0.9 * static_cast<double>(kept_);
  for (int i = 0; i < 5; ++i) {
    if (static_cast<double>(passed_[i]) >= threshold) return kNames[i];
  }
  return "";
}

std::string DetectSemanticType(const std::vector<std::string>& samples) {
  SemanticTally tally;
  for (const std::string& s : samples) {
    std::string_view v = TrimSpace(s);
    if (!v.empty()) tally.AddValue(v);
  }
  return tally.Result();
}

}  // namespace quarn
