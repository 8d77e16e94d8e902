// The JSON text the system writes: an ordered value tree in the layout
// indented by two spaces (self-description, lint report), and the string
// and number forms that the page data writer shares. Strings escape <, >
// and & so the text is safe inside HTML, plus U+2028 and U+2029; invalid
// UTF-8 bytes become U+FFFD.
#ifndef QUARN_JSON_WRITER_H_
#define QUARN_JSON_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quarn {

class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::vector<std::pair<std::string, Json>>;

  Json() = default;  // null
  static Json Null() { return Json(); }
  static Json Bool(bool b) { return Json(Value(b)); }
  static Json Int(int64_t i) { return Json(Value(i)); }
  static Json Float(double d) { return Json(Value(d)); }
  static Json String(std::string s) { return Json(Value(std::move(s))); }
  static Json MakeArray() { return Json(Value(Array{})); }
  static Json MakeObject() { return Json(Value(Object{})); }

  // Appends to an array value; returns *this for chaining. Build a child
  // completely before adding it.
  Json& Push(Json v);
  // Appends a member to an object value (keys keep insertion order);
  // returns *this.
  Json& Set(std::string key, Json v);

  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }

  // Indented by two spaces per level, no trailing newline.
  std::string Indented() const;

 private:
  using Value = std::variant<std::monostate, bool, int64_t, double, std::string, Array, Object>;
  explicit Json(Value v) : value_(std::move(v)) {}
  void WriteIndented(std::string& out, int depth) const;
  void WriteScalar(std::string& out) const;

  Value value_;
};

// Appends s as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view s);

// A float as JSON writes it: shortest round-trip digits, plain notation for
// magnitudes from 1e-6 up to 1e21 and an exponent otherwise (1e-07, 1e+21).
std::string FormatJsonFloat(double v);

}  // namespace quarn

#endif  // QUARN_JSON_WRITER_H_
