#include "quarn/yaml_emitter.h"

#include <algorithm>
#include <array>

#include "quarn/utf8.h"
#include "quarn/yaml.h"

namespace quarn {

YamlValue YamlValue::Text(std::string_view s) {
  YamlValue v;
  v.kind = Kind::kText;
  v.text = std::string(s);
  return v;
}

YamlValue YamlValue::Int(int64_t n) {
  YamlValue v;
  v.kind = Kind::kInt;
  v.number = n;
  return v;
}

YamlValue YamlValue::Bool(bool b) {
  YamlValue v;
  v.kind = Kind::kBool;
  v.flag = b;
  return v;
}

YamlValue YamlValue::Mapping() {
  YamlValue v;
  v.kind = Kind::kMapping;
  return v;
}

YamlValue YamlValue::Sequence() {
  YamlValue v;
  v.kind = Kind::kSequence;
  return v;
}

YamlValue& YamlValue::Add(std::string_view key, YamlValue value) {
  members.emplace_back(std::string(key), std::move(value));
  return members.back().second;
}

YamlValue& YamlValue::Append(YamlValue value) {
  items.push_back(std::move(value));
  return items.back();
}

namespace {

// Values and items sit at the next multiple of four beyond their key.
int NextIndent(int column) { return (column / 4 + 1) * 4; }

bool IsOldBool(std::string_view s) {
  static constexpr std::string_view kWords[] = {"y",  "Y",  "yes", "Yes", "YES", "n",   "N",   "no",
                                                "No", "NO", "on",  "On",  "ON",  "off", "Off", "OFF"};
  for (std::string_view w : kWords) {
    if (s == w) return true;
  }
  return false;
}

// Characters YAML does not allow unescaped in a scalar (tab and LF aside),
// plus the Unicode line breaks, which we always escape.
bool NeedsEscape(char32_t r) {
  if (r == '\t' || r == '\n') return false;
  if (r < 0x20 || r == 0x7F) return true;
  if (r >= 0x80 && r <= 0x9F) return true;
  if (r == 0x2028 || r == 0x2029 || r == 0xFEFF || r == 0xFFFE || r == 0xFFFF) return true;
  return false;
}

// What one pass over the bytes of a text tells the style choice.
struct TextScan {
  bool ascii = true;      // no byte from 0x80 up
  bool line_break = false;
  bool tab = false;
  bool control = false;   // an ASCII character that must be escaped
};

// Byte classes for the scan: 1 line feed, 2 tab, 3 other ASCII control
// characters (and DEL), 4 the bytes from 0x80 up, 0 the rest.
constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 3;
  t['\n'] = 1;
  t['\t'] = 2;
  t[0x7F] = 3;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 4;
  return t;
}();

TextScan ScanText(std::string_view s) {
  TextScan scan;
  for (char c : s) {
    switch (kByteClass[static_cast<unsigned char>(c)]) {
      case 0: break;
      case 1: scan.line_break = true; break;
      case 2: scan.tab = true; break;
      case 3: scan.control = true; break;
      default: scan.ascii = false; break;
    }
  }
  return scan;
}

bool HasUnescapable(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRune(s, i);
    if (NeedsEscape(d.rune)) return true;
    i += d.width;
  }
  return false;
}

bool IsBlankOrEnd(std::string_view s, size_t i) { return i >= s.size() || s[i] == ' '; }

// True when a plain scalar in block context cannot hold the text.
bool PlainImpossible(std::string_view s) {
  if (s.front() == ' ' || s.back() == ' ') return true;
  static constexpr std::string_view kIndicators = "#,[]{}&*!|>'\"%@`";
  if (kIndicators.find(s.front()) != std::string_view::npos) return true;
  if (s.starts_with("---") || s.starts_with("...")) return true;
  if ((s.front() == '-' || s.front() == '?' || s.front() == ':') && IsBlankOrEnd(s, 1)) return true;
  if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos) return true;
  return s.back() == ':';
}

// The first characters of the texts a reader could take for something
// else: nulls (~, null), booleans old and new (true, false, y, n, on,
// off), numbers, special floats and base-60 numbers (digits, signs, "."),
// and the merge key "<<".
constexpr std::array<bool, 256> kMayReadAsNonText = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("~nNtTfFyYoO.+-<0123456789")) t[c] = true;
  return t;
}();

// "<<" is the merge key of YAML 1.1 readers.
bool ReadsAsNonText(std::string_view s) {
  if (!kMayReadAsNonText[static_cast<unsigned char>(s.front())]) return false;
  // Of the texts that begin with a letter, only words of five letters at
  // most (null, false, off, ...) read as something else.
  const char c = s.front();
  if (s.size() > 5 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return PlainScalarTag(s) != "!!str" || IsYamlBase60(s) || IsOldBool(s) || s == "<<";
}

// The reader of concept documents takes the first two "---" + LF anywhere in
// the file for the header's boundaries, so no line we write may end in
// "---". Only plain scalars and the lines of literal blocks can; quoted
// forms end in their quote.
constexpr std::string_view kBoundary = "---";

bool AnyLineEndsInBoundary(std::string_view s) {
  for (size_t end = s.find('\n'); end != std::string_view::npos; end = s.find('\n', end + 1)) {
    if (s.substr(0, end).ends_with(kBoundary)) return true;
  }
  return s.ends_with(kBoundary);
}

enum class Style { kPlain, kSingle, kDouble, kLiteral };

// at_line_end says whether the scalar ends its line (a value, an item, an
// explicit key) or is followed by more text (an implicit key).
Style ChooseStyle(std::string_view s, const TextScan& scan, bool at_line_end) {
  const bool multiline = scan.line_break;
  if (scan.control || (!scan.ascii && HasUnescapable(s))) return Style::kDouble;
  if (multiline) {
    if (s.back() == ' ' || s.find(" \n") != std::string_view::npos) return Style::kDouble;
    if (AnyLineEndsInBoundary(s)) return Style::kDouble;
    return Style::kLiteral;
  }
  if (scan.tab) return Style::kDouble;
  if (ReadsAsNonText(s)) return Style::kDouble;
  if (PlainImpossible(s)) return Style::kSingle;
  if (at_line_end && s.ends_with(kBoundary)) return Style::kSingle;
  return Style::kPlain;
}

void AppendHex(std::string& out, char prefix, uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '\\';
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// ASCII that stands in double quotes as it is.
bool IsPlainQuotedByte(char c) {
  return kByteClass[static_cast<unsigned char>(c)] == 0 && c != '"' && c != '\\';
}

void AppendDoubleQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    if (IsPlainQuotedByte(s[i])) {
      size_t end = i + 1;
      while (end < s.size() && IsPlainQuotedByte(s[end])) ++end;
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    DecodedRune d = DecodeRune(s, i);
    char32_t r = d.rune;
    switch (r) {
      case 0x00: out += "\\0"; break;
      case 0x07: out += "\\a"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0B: out += "\\v"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      case 0x1B: out += "\\e"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x85: out += "\\N"; break;
      case 0x2028: out += "\\L"; break;
      case 0x2029: out += "\\P"; break;
      default:
        if (NeedsEscape(r)) {
          if (r <= 0xFF) {
            AppendHex(out, 'x', r, 2);
          } else {
            AppendHex(out, 'u', r, 4);
          }
        } else {
          out.append(s.substr(i, d.width));
        }
    }
    i += d.width;
  }
  out += '"';
}

void AppendSingleQuoted(std::string& out, std::string_view s) {
  out += '\'';
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

// A literal block: the header after "key: ", then the lines at the next
// multiple of four beyond the key's column. A text that begins with a space
// or a line break needs its indentation stated, relative to the key; so does
// one that begins with a tab, which readers refuse while they are still
// detecting the indentation.
void AppendLiteral(std::string& out, std::string_view s, int key_column) {
  int indent = NextIndent(key_column);
  out += '|';
  if (s.front() == ' ' || s.front() == '\n' || s.front() == '\t') out += static_cast<char>('0' + (indent - std::max(key_column, 0)));
  if (s.back() != '\n') {
    out += '-';
  } else if (s.size() == 1 || s[s.size() - 2] == '\n') {
    out += '+';
  }
  out += '\n';
  bool line_start = true;
  for (char c : s) {
    if (c == '\n') {
      out += '\n';
      line_start = true;
      continue;
    }
    if (line_start) out.append(static_cast<size_t>(indent), ' ');
    line_start = false;
    out += c;
  }
  if (out.back() != '\n') out += '\n';
}

std::string Base64(std::string_view s) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < s.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(s[i]) << 16;
    if (i + 1 < s.size()) n |= static_cast<uint8_t>(s[i + 1]) << 8;
    if (i + 2 < s.size()) n |= static_cast<uint8_t>(s[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < s.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < s.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// Base64 in lines of 70 characters; a text of more than one line ends each
// line with a break so that it is written as a block.
std::string Base64Lines(std::string_view s) {
  constexpr size_t kLineLen = 70;
  std::string b64 = Base64(s);
  size_t lines = b64.size() / kLineLen + 1;
  if (lines == 1) return b64;
  std::string out;
  for (size_t i = 0; i < b64.size(); i += kLineLen) {
    out += b64.substr(i, kLineLen);
    out += '\n';
  }
  return out;
}

// Appends a text value, positioned after "key: " or "- ", with its line
// break; key_column is the column of the key or of the "-".
void AppendText(std::string& out, std::string_view s, int key_column, bool at_line_end = true) {
  const TextScan scan = ScanText(s);
  if (!scan.ascii && !IsValidUtf8(s)) {
    out += "!!binary ";
    std::string b64 = Base64Lines(s);
    if (b64.find('\n') != std::string::npos) {
      AppendLiteral(out, b64, key_column);
    } else {
      out += b64;
      out += '\n';
    }
    return;
  }
  switch (s.empty() ? Style::kDouble : ChooseStyle(s, scan, at_line_end)) {
    case Style::kPlain:
      out += s;
      break;
    case Style::kSingle:
      AppendSingleQuoted(out, s);
      break;
    case Style::kDouble:
      AppendDoubleQuoted(out, s);
      break;
    case Style::kLiteral:
      AppendLiteral(out, s, key_column);
      return;
  }
  out += '\n';
}

// Keys longer than a reader accepts for an implicit key, or spanning lines,
// are written as explicit "? key" entries.
bool NeedsExplicitKey(std::string_view key) {
  if (key.size() > 128) return true;
  const TextScan scan = ScanText(key);
  if (scan.line_break) return true;
  return !scan.ascii && !IsValidUtf8(key) && Base64Lines(key).find('\n') != std::string::npos;
}

void AppendValue(std::string& out, const YamlValue& v, int column);
void AppendMembers(std::string& out, const YamlValue& map, int column, bool first_inline);

// Appends what follows a "key:" or "-" written at column (no space yet).
void AppendAfterIndicator(std::string& out, const YamlValue& v, int column, bool in_sequence) {
  switch (v.kind) {
    case YamlValue::Kind::kMapping:
      if (v.members.empty()) {
        out += " {}\n";
      } else if (in_sequence) {
        out += ' ';
        AppendMembers(out, v, column + 2, true);
      } else {
        out += '\n';
        AppendMembers(out, v, NextIndent(column), false);
      }
      return;
    case YamlValue::Kind::kSequence:
      if (v.items.empty()) {
        out += " []\n";
        return;
      }
      if (in_sequence) {
        // A list directly inside a list item continues on the same line.
        out += ' ';
        for (size_t i = 0; i < v.items.size(); ++i) {
          if (i > 0) out.append(static_cast<size_t>(column + 2), ' ');
          out += '-';
          AppendAfterIndicator(out, v.items[i], column + 2, true);
        }
        return;
      }
      out += '\n';
      for (const YamlValue& item : v.items) {
        out.append(static_cast<size_t>(NextIndent(column)), ' ');
        out += '-';
        AppendAfterIndicator(out, item, NextIndent(column), true);
      }
      return;
    default:
      out += ' ';
      AppendValue(out, v, column);
  }
}

void AppendValue(std::string& out, const YamlValue& v, int column) {
  switch (v.kind) {
    case YamlValue::Kind::kText:
      AppendText(out, v.text, column);
      break;
    case YamlValue::Kind::kInt:
      out += std::to_string(v.number);
      out += '\n';
      break;
    case YamlValue::Kind::kBool:
      out += v.flag ? "true\n" : "false\n";
      break;
    default:
      break;
  }
}

void AppendMembers(std::string& out, const YamlValue& map, int column, bool first_inline) {
  bool first = true;
  for (const auto& [key, value] : map.members) {
    if (!(first && first_inline)) out.append(static_cast<size_t>(column), ' ');
    first = false;
    if (NeedsExplicitKey(key)) {
      out += "? ";
      AppendText(out, key, column);
      out.append(static_cast<size_t>(column), ' ');
    } else {
      AppendText(out, key, column, /*at_line_end=*/false);
      out.pop_back();  // the line break
    }
    out += ':';
    AppendAfterIndicator(out, value, column, false);
  }
}

}  // namespace

std::string EmitYaml(const YamlValue& top) {
  std::string out;
  if (top.kind == YamlValue::Kind::kMapping) {
    if (top.members.empty()) return "{}\n";
    AppendMembers(out, top, 0, false);
    return out;
  }
  if (top.kind == YamlValue::Kind::kSequence) {
    if (top.items.empty()) return "[]\n";
    for (const YamlValue& item : top.items) {
      out += '-';
      AppendAfterIndicator(out, item, 0, true);
    }
    return out;
  }
  AppendValue(out, top, 0);
  return out;
}

}  // namespace quarn
