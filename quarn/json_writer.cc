/*
 * Turns a value tree into JSON text by walking it depth first and appending to one string shared
 * by the whole recursion. Containers write their own brackets, commas and line breaks; leaves go
 * through the scalar writer, which hands strings and floats to the two free functions. Those need
 * no tree and can be called alone.
 */
#include "quarn/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "quarn/utf8.h"

namespace quarn {

// Throws std::bad_variant_access unless the value holds an array; a default-constructed Json is
// null and does not turn into one.
Json& Json::Push(Json v) {
  std::get<Array>(value_).push_back(std::move(v));
  return *this;
}

// Appends without a search, so setting a key twice writes it twice. Like Push, it throws on a
// value of the wrong kind.
Json& Json::Set(std::string key, Json v) {
  auto& members = std::get<Object>(value_);
  members.emplace_back(std::move(key), std::move(v));
  return *this;
}

namespace {

// Bytes that end a run copied unchanged: the ones written escaped (controls,
// the quote, the backslash, "<", ">" and "&") and every byte of a
// multi-byte sequence, which is checked and, for U+2028, U+2029 and invalid
// UTF-8, escaped.
constexpr std::array<bool, 256> kStopsRun = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&';
  }
  return t;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  const char* run = begin;  // start of the pending run of bytes copied unchanged
  const char* p = begin;
  while (true) {
    while (p != end && !kStopsRun[static_cast<unsigned char>(*p)]) ++p;
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      const size_t i = static_cast<size_t>(p - begin);
      DecodedRune d = DecodeRune(s, i);
      if (d.valid && d.rune != 0x2028 && d.rune != 0x2029) {
        // A valid character stays in the pending run: p moves on but run does not, so its bytes
        // are copied with the rest.
        p += d.width;
        continue;
      }
      out.append(run, static_cast<size_t>(p - run));
      out += d.valid ? (d.rune == 0x2028 ? "\\u2028" : "\\u2029") : "\\ufffd";
      p += d.width;
      run = p;
      continue;
    }
    const char* esc = nullptr;
    switch (c) {
      case '"': esc = "\\\""; break;
      case '\\': esc = "\\\\"; break;
      case '\n': esc = "\\n"; break;
      case '\r': esc = "\\r"; break;
      case '\t': esc = "\\t"; break;
      case '\b': esc = "\\b"; break;
      case '\f': esc = "\\f"; break;
      case '<': esc = "\\u003c"; break;
      case '>': esc = "\\u003e"; break;
      case '&': esc = "\\u0026"; break;
      default: break;
    }
    out.append(run, static_cast<size_t>(p - run));
    if (esc) {
      out += esc;
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
    ++p;
    run = p;
  }
  out.append(run, static_cast<size_t>(end - run));
  out += '"';
}

std::string FormatJsonFloat(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  const double a = std::fabs(v);
  std::to_chars_result res;
  // Zero is below 1e-6 too, so it is excluded here to print as 0 without an exponent.
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    // Exponents are written with at least two digits, like 1e-07.
    const size_t e = s.find('e');
    // Takes in the "e" and the sign, which to_chars writes for positive exponents too: 1e+21
    // splits into "1e+" and "21".
    std::string mant = s.substr(0, e + 2);
    std::string digits = s.substr(e + 2);
    if (digits.size() < 2) digits = "0" + digits;
    return mant + digits;
  }
  res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

// An array or object matches no branch and adds nothing, so WriteIndented must deal with both
// before it calls this.
void Json::WriteScalar(std::string& out) const {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, int64_t>) {
          out += std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          out += FormatJsonFloat(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          AppendJsonString(out, v);
        }
      },
      value_);
}

// depth is the level of the value itself: children are indented at depth + 1, the closing bracket
// at depth. The opening bracket gets no indent, as the caller has already placed it.
void Json::WriteIndented(std::string& out, int depth) const {
  auto newline = [&](int d) {
    out += '\n';
    out.append(static_cast<size_t>(d) * 2, ' ');
  };
  if (const auto* arr = std::get_if<Array>(&value_)) {
    if (arr->empty()) {
      out += "[]";
      return;
    }
    out += '[';
    for (size_t i = 0; i < arr->size(); ++i) {
      if (i) out += ',';
      newline(depth + 1);
      (*arr)[i].WriteIndented(out, depth + 1);
    }
    newline(depth);
    out += ']';
  } else if (const auto* obj = std::get_if<Object>(&value_)) {
    if (obj->empty()) {
      out += "{}";
      return;
    }
    out += '{';
    for (size_t i = 0; i < obj->size(); ++i) {
      if (i) out += ',';
      newline(depth + 1);
      AppendJsonString(out, (*obj)[i].first);
      out += ": ";
      (*obj)[i].second.WriteIndented(out, depth + 1);
    }
    newline(depth);
    out += '}';
  } else {
    WriteScalar(out);
  }
}

std::string Json::Indented() const {
  std::string out;
  WriteIndented(out, 0);
  return out;
}

}  // namespace quarn
