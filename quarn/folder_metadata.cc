#include "quarn/folder_metadata.h"

#include <algorithm>
#include <vector>

#include <re2/re2.h>

#include "quarn/fileio.h"
#include "quarn/utf8.h"
#include "quarn/yaml.h"
#include "quarn/yaml_emitter.h"

namespace quarn {
namespace {

std::string MetadataPath(const std::string& dir_path) { return JoinPath(dir_path, kFolderMetadataFile); }

bool IsRuneClass(char32_t r, const RE2& re) {
  std::string s;
  AppendUtf8(s, r);
  return RE2::FullMatch(s, re);
}

bool IsLetter(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z');
  static const RE2 kLetter("\\pL");
  return IsRuneClass(r, kLetter);
}

bool IsDigitRune(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  static const RE2 kDigit("\\p{Nd}");
  return IsRuneClass(r, kDigit);
}

std::u32string Runes(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRune(s, i);
    out += d.rune;
    i += d.width;
  }
  return out;
}

// The decimal value of a digit. Unicode places the decimal digits of every
// script in contiguous runs of ten, zero first, so a digit's value is its
// distance from the start of its run, modulo ten (the mathematical digits
// are five such runs side by side).
uint8_t DigitValue(char32_t r) {
  if (r < 0x80) return static_cast<uint8_t>(r - U'0');
  char32_t start = r;
  while (start > 0 && IsDigitRune(start - 1)) --start;
  return static_cast<uint8_t>((r - start) % 10);
}

// Compares the digit runs a[ab, ae) and b[bb, be) by their exact values,
// digit by digit rather than in a machine integer, which a run of nineteen
// digits already overflows: -1, 0 or 1 as a's is below, equal to or above
// b's. With leading_one both runs are valued with a 1 before them, so their
// leading zeros count.
int CompareRuns(const std::u32string& a, size_t ab, size_t ae, const std::u32string& b, size_t bb,
                size_t be, bool leading_one) {
  if (!leading_one) {
    while (ab < ae && DigitValue(a[ab]) == 0) ++ab;
    while (bb < be && DigitValue(b[bb]) == 0) ++bb;
  }
  if (ae - ab != be - bb) return ae - ab < be - bb ? -1 : 1;
  for (; ab < ae; ++ab, ++bb) {
    const uint8_t x = DigitValue(a[ab]), y = DigitValue(b[bb]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

bool NaturalLess(std::string_view a_text, std::string_view b_text) {
  std::u32string a = Runes(a_text), b = Runes(b_text);
  bool after_digit = false;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) {
      after_digit = IsDigitRune(a[i]);
      continue;
    }
    bool al = IsLetter(a[i]), bl = IsLetter(b[i]);
    if (al && bl) return a[i] < b[i];
    if (al || bl) return after_digit ? al : bl;
    // Digit runs compare by value. A run that continues a number with a
    // non-zero digit before it keeps its leading zeros significant: both
    // runs are valued with a leading 1. Zeros of every script count as zeros.
    auto is_zero = [](char32_t r) { return r == U'0' || (r >= 0x80 && IsDigitRune(r) && DigitValue(r) == 0); };
    bool leading_one = false;
    if (is_zero(a[i]) || is_zero(b[i])) {
      for (size_t j = i; j-- > 0 && IsDigitRune(a[j]);) {
        if (!is_zero(a[j])) {
          leading_one = true;
          break;
        }
      }
    }
    size_t ai = i, bi = i;
    while (ai < a.size() && IsDigitRune(a[ai])) ++ai;
    while (bi < b.size() && IsDigitRune(b[bi])) ++bi;
    const int by_value = CompareRuns(a, i, ai, b, i, bi, leading_one);
    if (by_value != 0) return by_value < 0;
    if (ai != bi) return ai < bi;
    return a[i] < b[i];
  }
  return a.size() < b.size();
}

Result<FolderMetadata> ReadFolderMetadata(const std::string& dir_path) {
  Result<std::string> data = ReadFile(MetadataPath(dir_path));
  if (!data) {
    if (IsNotExist(data.error())) return FolderMetadata{};
    return std::unexpected(data.error());
  }
  Result<YamlNode> root = ParseYaml(*data);
  if (!root) return std::unexpected(root.error());
  FolderMetadata meta;
  if (root->IsNull()) return meta;
  if (root->kind != YamlNode::Kind::kMapping) {
    return std::unexpected(UnmarshalErrors({UnmarshalError(*root, "map[string]string")}));
  }
  std::vector<std::string> errors;
  auto text = [&errors](const YamlNode& n, std::string* out) {
    if (n.kind == YamlNode::Kind::kMapping || n.kind == YamlNode::Kind::kSequence) {
      errors.push_back(UnmarshalError(n, "string"));
      return false;
    }
    Result<std::string> t = ScalarText(n);
    if (!t) {
      errors.push_back("line " + std::to_string(n.line) + ": " + t.error().message);
      return false;
    }
    *out = std::move(*t);
    return true;
  };
  for (const auto& [k, v] : root->members) {
    std::string key, value;
    if (text(k, &key) && text(v, &value)) meta[key] = std::move(value);
  }
  if (!errors.empty()) return std::unexpected(UnmarshalErrors(errors));
  return meta;
}

Status WriteFolderMetadata(const std::string& dir_path, const FolderMetadata& meta) {
  std::string path = MetadataPath(dir_path);
  if (meta.empty()) {
    (void)RemoveFile(path);
    return {};
  }
  std::vector<const std::pair<const std::string, std::string>*> entries;
  for (const auto& entry : meta) entries.push_back(&entry);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* x, const auto* y) { return NaturalLess(x->first, y->first); });
  YamlValue top = YamlValue::Mapping();
  for (const auto* entry : entries) top.Add(entry->first, YamlValue::Text(entry->second));
  return WriteFileAtomic(path, EmitYaml(top));
}

}  // namespace quarn
