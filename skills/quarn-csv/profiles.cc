#include "profiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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
  // Digits with an optional point between digits, 15 digits at most: the
  // digits as an integer and the power of ten are both exact doubles, so
  // their quotient is the correctly rounded value, as from_chars gives.
  {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t m = 0;
    size_t digits = 0, point = 0;
    bool has_point = false;
    size_t i = 0;
    for (; i < body.size(); ++i) {
      const char c = body[i];
      if (IsDigit(c)) {
        m = m * 10 + static_cast<uint64_t>(c - '0');
        ++digits;
      } else if (c == '.' && !has_point && i > 0) {
        has_point = true;
        point = i;
      } else {
        break;
      }
    }
    if (i == body.size() && digits > 0 && digits <= 15 && !(has_point && point + 1 == i)) {
      const double d = static_cast<double>(m) / kPow10[has_point ? i - point - 1 : 0];
      *out = neg ? -d : d;
      return true;
    }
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

// Byte-wise order, as std::string_view's compare; most cells differ from
// the bounds in their first eight bytes, compared as one number.
int CompareBytes(std::string_view a, std::string_view b) {
  if (a.size() >= 8 && b.size() >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data(), sizeof x);
    std::memcpy(&y, b.data(), sizeof y);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  return a.compare(b);
}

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

// What a column holds once it has values. The numeric minimum and maximum
// remember the part they came from: the first of equal values (0 and -0)
// wins, and a column whose first parsed value is NaN keeps NaN for both,
// as a one-pass fold in file order would.
struct ColumnState::Values {
  DistinctSet distinct;
  SemanticTally semantic;
  bool has_num = false;    // any cell parsed
  bool first_nan = false;  // the first parsed cell was NaN
  uint32_t first_part = 0;
  double first_value = 0;
  bool has_real = false;   // any parsed cell other than NaN
  double min_num = 0, max_num = 0;
  uint32_t min_part = 0, max_part = 0;
  bool has_text = false;
  std::string min_text, max_text;
};

ColumnState::ColumnState(bool numeric) : numeric_(numeric) {}
ColumnState::~ColumnState() = default;
ColumnState::ColumnState(ColumnState&&) noexcept = default;
ColumnState& ColumnState::operator=(ColumnState&&) noexcept = default;

ColumnState::Values& ColumnState::values() {
  if (!values_) values_ = std::make_unique<Values>();
  return *values_;
}

void ColumnState::ExpectMoreParts(double parts) {
  if (!values_ || parts <= 1) return;
  const int64_t distinct = values_->distinct.size();
  if (distinct < 4096 || distinct * 10 < non_null_ * 9) return;
  // n values drawn from N distinct ones show about n - n*n/(2N) distinct
  // ones, and m of them about N(1 - e^(-m/N)).
  const double n = static_cast<double>(non_null_), d = static_cast<double>(distinct);
  const double m = n * parts;
  double expect = m;
  if (d < n) {
    const double total = n * n / (2 * (n - d));
    expect = std::min(m, total * (1 - std::exp(-m / total)));
  }
  values_->distinct.Reserve(static_cast<size_t>(expect));
}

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
        if (values_) values_->distinct.Prefetch(hashes[i]);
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
  Values& vals = values();
  DistinctSet::Entry e = vals.distinct.Insert(v, hash);
  if (e.tag == nullptr) return Fail("too many distinct values in a column");
  // The tag caches the semantic tests of the text, shifted up one bit so
  // that 0 still means "not computed yet".
  if (e.inserted) *e.tag = static_cast<uint8_t>(SemanticTests(v) << 1 | 1);
  vals.semantic.Add(static_cast<uint8_t>(*e.tag >> 1));
  if (!e.inserted) return {};
  // The bounds and the first parsed value need only the first cell of
  // each text: a repeat parses to the same value in a later part, which
  // loses every tie.
  CountValue(vals, v);
  return {};
}

void ColumnState::AddCellsSpilled(const std::string_view* raw_cells, size_t n,
                                  std::string* spill) {
  Values* vals = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const std::string_view v = Trim(raw_cells[i]);
    if (v.empty()) {
      ++null_;
      continue;
    }
    ++non_null_;
    const uint64_t hash = DistinctSet::Hash(v);
    std::string& out = spill[DistinctSet::PartOf(hash)];
    const uint32_t len = static_cast<uint32_t>(v.size());
    const size_t at = out.size();
    if (out.capacity() < at + sizeof hash + sizeof len + v.size()) out.reserve(2 * out.capacity() + 256);
    out.resize_and_overwrite(at + sizeof hash + sizeof len + v.size(), [&](char* d, size_t n) {
      char* p = d + at;
      std::memcpy(p, &hash, sizeof hash);
      std::memcpy(p + sizeof hash, &len, sizeof len);
      std::memcpy(p + sizeof hash + sizeof len, v.data(), v.size());
      return n;
    });
    if (!vals) vals = &values();
    CountValue(*vals, v);
  }
}

Status FoldSpilled(std::string_view spill, size_t p, DistinctSet& set, SemanticTally& tally,
                   int64_t* values) {
  constexpr size_t kAhead = 16;
  std::string_view texts[kAhead];
  uint64_t hashes[kAhead];
  size_t at = 0;
  while (at < spill.size()) {
    size_t m = 0;
    for (; m < kAhead && at < spill.size(); ++m) {
      uint32_t len;
      std::memcpy(&hashes[m], spill.data() + at, sizeof(uint64_t));
      std::memcpy(&len, spill.data() + at + sizeof(uint64_t), sizeof len);
      texts[m] = spill.substr(at + sizeof(uint64_t) + sizeof len, len);
      at += sizeof(uint64_t) + sizeof len + len;
      set.PrefetchInPart(p, hashes[m]);
    }
    *values += static_cast<int64_t>(m);
    for (size_t i = 0; i < m; ++i) {
      DistinctSet::Entry e = set.InsertInPart(p, texts[i], hashes[i]);
      if (e.tag == nullptr) return Fail("too many distinct values in a column");
      if (e.inserted) *e.tag = static_cast<uint8_t>(SemanticTests(texts[i]) << 1 | 1);
      tally.Add(static_cast<uint8_t>(*e.tag >> 1));
    }
  }
  return {};
}

void ColumnState::AdoptDistinct(DistinctSet&& set, const SemanticTally& tally) {
  if (!values_) return;  // no value at all: the set is empty
  // Values kept per thread after the column stopped spilling are already
  // in the state's own set.
  if (values_->distinct.size() == 0) {
    values_->distinct = std::move(set);
  } else {
    values_->distinct.Absorb(set);
  }
  values_->semantic.Merge(tally);
}

void ColumnState::CountValue(Values& vals, std::string_view v) {
  if (numeric_) {
    double d;
    if (ParseNumericCell(v, &d)) {
      if (!vals.has_num) {
        vals.has_num = true;
        vals.first_nan = d != d;
        vals.first_value = d;
        vals.first_part = part_;
      }
      if (d != d) {
        // NaN never replaces a bound; it matters only as the first value.
      } else if (!vals.has_real) {
        vals.has_real = true;
        vals.min_num = vals.max_num = d;
        vals.min_part = vals.max_part = part_;
      } else {
        if (d < vals.min_num) vals.min_num = d, vals.min_part = part_;
        if (d > vals.max_num) vals.max_num = d, vals.max_part = part_;
      }
    }
  } else if (!vals.has_text) {
    vals.min_text = vals.max_text = v;
    vals.has_text = true;
  } else {
    if (CompareBytes(v, vals.min_text) < 0) vals.min_text = v;
    if (CompareBytes(v, vals.max_text) > 0) vals.max_text = v;
  }
}

DistinctSet* ColumnState::distinct() { return values_ ? &values_->distinct : nullptr; }

void ColumnState::Merge(ColumnState&& other, bool distinct) {
  non_null_ += other.non_null_;
  null_ += other.null_;
  if (!other.values_) return;
  if (!values_) {
    values_ = std::move(other.values_);
    return;
  }
  Values& a = *values_;
  Values& b = *other.values_;
  if (distinct) {
    // The larger set takes the smaller one's texts.
    if (b.distinct.size() > a.distinct.size()) std::swap(a.distinct, b.distinct);
    a.distinct.Absorb(b.distinct);
    b.distinct = DistinctSet();
  }
  a.semantic.Merge(b.semantic);
  b.semantic = SemanticTally();
  if (b.has_num && (!a.has_num || b.first_part < a.first_part)) {
    a.has_num = true;
    a.first_nan = b.first_nan;
    a.first_value = b.first_value;
    a.first_part = b.first_part;
  }
  if (b.has_real) {
    if (!a.has_real) {
      a.has_real = true;
      a.min_num = b.min_num, a.min_part = b.min_part;
      a.max_num = b.max_num, a.max_part = b.max_part;
    } else {
      if (b.min_num < a.min_num || (b.min_num == a.min_num && b.min_part < a.min_part)) {
        a.min_num = b.min_num, a.min_part = b.min_part;
      }
      if (b.max_num > a.max_num || (b.max_num == a.max_num && b.max_part < a.max_part)) {
        a.max_num = b.max_num, a.max_part = b.max_part;
      }
    }
  }
  if (b.has_text) {
    if (!a.has_text) {
      a.has_text = true;
      a.min_text = std::move(b.min_text);
      a.max_text = std::move(b.max_text);
    } else {
      if (b.min_text < a.min_text) a.min_text = std::move(b.min_text);
      if (b.max_text > a.max_text) a.max_text = std::move(b.max_text);
    }
  }
  if (distinct) other.values_.reset();
}

bool ColumnState::HasSemantic() const { return values_ && !values_->semantic.Result().empty(); }

ColumnProfile ColumnState::Finish(std::string name) const {
  ColumnProfile p;
  p.Column = std::move(name);
  p.NonNull = non_null_;
  p.Null = null_;
  if (!values_) return p;
  const Values& vals = *values_;
  p.Distinct = vals.distinct.size();
  if (numeric_) {
    if (vals.has_num && vals.first_nan) {
      p.Min = p.Max = FormatFloat(vals.first_value);
    } else if (vals.has_real) {
      p.Min = FormatFloat(vals.min_num);
      p.Max = FormatFloat(vals.max_num);
    }
  } else {
    p.Min = vals.min_text;
    p.Max = vals.max_text;
  }
  if (p.Distinct >= 1 && p.Distinct <= kMaxEnumerated) {
    for (std::string_view t : vals.distinct.Texts()) p.Values.emplace_back(t);
    std::sort(p.Values.begin(), p.Values.end());
  }
  p.Semantic = vals.semantic.Result();
  return p;
}

std::vector<ColumnProfile> columnProfiles(const std::vector<std::string>& header,
                                          const std::vector<std::vector<std::string>>& rows,
                                          const std::vector<std::string>& types) {
  std::vector<ColumnProfile> out;
  for (size_t i = 0; i < header.size(); ++i) {
    ColumnState state(i < types.size() && IsNumericType(types[i]));
    for (const auto& row : rows) {
      if (i < row.size()) {
        if (!state.Add(row[i])) break;
      } else {
        state.AddMissing();
      }
    }
    out.push_back(state.Finish(header[i]));
  }
  return out;
}

}  // namespace quarn::csv
