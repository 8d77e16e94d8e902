#include "profiles.h"

#include <algorithm>
#include <charconv>

#include "quarn/numbers.h"
#include "quarn/text.h"

namespace quarn::csv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional point and fraction and an optional exponent: the
// forms from_chars reads exactly as the general parser does.
bool PlainDecimal(std::string_view s) {
  size_t i = 0, n = s.size();
  size_t digits = 0;
  while (i < n && IsDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && IsDigit(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == n;
}

}  // namespace

bool ParseNumericCell(std::string_view v, double* out) {
  std::string_view body = v;
  bool neg = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  if (PlainDecimal(body)) {
    double d;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
    if (ec == std::errc() && ptr == body.data() + body.size()) {
      *out = neg ? -d : d;
      return true;
    }
  }
  auto parsed = ParseFloat(v);
  if (!parsed) return false;
  *out = *parsed;
  return true;
}

bool IsNumericType(std::string_view type) { return type == "integer" || type == "number"; }

namespace {

// Trims ASCII spaces quickly, other white space the general way.
std::string_view Trim(std::string_view s) {
  auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
  if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 ||
                     static_cast<unsigned char>(s.back()) >= 0x80)) {
    return TrimSpace(s);
  }
  return s;
}

}  // namespace

Status ColumnState::Add(std::string_view raw_cell) {
  const std::string_view v = Trim(raw_cell);
  if (v.empty()) {
    ++null_;
    return {};
  }
  return AddTrimmed(v, DistinctSet::Hash(v));
}

Status ColumnState::AddCells(const std::string_view* raw_cells, size_t n) {
  constexpr size_t kAhead = 16;
  std::string_view trimmed[kAhead];
  uint64_t hashes[kAhead];
  for (size_t start = 0; start < n; start += kAhead) {
    const size_t m = std::min(kAhead, n - start);
    for (size_t i = 0; i < m; ++i) {
      trimmed[i] = Trim(raw_cells[start + i]);
      if (!trimmed[i].empty()) {
        hashes[i] = DistinctSet::Hash(trimmed[i]);
        distinct_.Prefetch(hashes[i]);
      }
    }
    for (size_t i = 0; i < m; ++i) {
      if (trimmed[i].empty()) {
        ++null_;
      } else if (Status s = AddTrimmed(trimmed[i], hashes[i]); !s) {
        return s;
      }
    }
  }
  return {};
}

Status ColumnState::AddTrimmed(std::string_view v, uint64_t hash) {
  ++non_null_;
  DistinctSet::Entry e = distinct_.Insert(v, hash);
  if (e.tag == nullptr) return Fail("too many distinct values in column " + Quote(name_));
  // The tag caches the semantic tests of the text, shifted up one bit so
  // that 0 still means "not computed yet".
  if (e.inserted) *e.tag = static_cast<uint8_t>(SemanticTests(v) << 1 | 1);
  semantic_.Add(static_cast<uint8_t>(*e.tag >> 1));
  if (numeric_) {
    double d;
    if (ParseNumericCell(v, &d)) {
      if (!has_num_) {
        min_num_ = max_num_ = d;
        has_num_ = true;
      } else {
        if (d < min_num_) min_num_ = d;
        if (d > max_num_) max_num_ = d;
      }
    }
  } else if (!has_text_) {
    min_text_ = max_text_ = v;
    has_text_ = true;
  } else {
    if (v < min_text_) min_text_ = v;
    if (v > max_text_) max_text_ = v;
  }
  return {};
}

ColumnProfile ColumnState::Finish() const {
  ColumnProfile p;
  p.Column = name_;
  p.NonNull = non_null_;
  p.Null = null_;
  p.Distinct = distinct_.size();
  if (numeric_) {
    if (has_num_) {
      p.Min = FormatFloat(min_num_);
      p.Max = FormatFloat(max_num_);
    }
  } else {
    p.Min = min_text_;
    p.Max = max_text_;
  }
  if (p.Distinct >= 1 && p.Distinct <= kMaxEnumerated) {
    for (std::string_view t : distinct_.Texts()) p.Values.emplace_back(t);
    std::sort(p.Values.begin(), p.Values.end());
  }
  p.Semantic = semantic_.Result();
  return p;
}

std::vector<ColumnProfile> columnProfiles(const std::vector<std::string>& header,
                                          const std::vector<std::vector<std::string>>& rows,
                                          const std::vector<std::string>& types) {
  std::vector<ColumnProfile> out;
  for (size_t i = 0; i < header.size(); ++i) {
    ColumnState state(header[i], i < types.size() && IsNumericType(types[i]));
    for (const auto& row : rows) {
      if (i < row.size()) {
        if (!state.Add(row[i])) break;
      } else {
        state.AddMissing();
      }
    }
    out.push_back(state.Finish());
  }
  return out;
}

}  // namespace quarn::csv
