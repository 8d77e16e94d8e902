// The YAML writer of the bundle files. It produces one fixed layout: block
// mappings, four-space steps, list items indented under their key, no line
// wrapping, and each text quoted only as far as a reader needs to get the
// same text back.
#ifndef QUARN_YAML_EMITTER_H_
#define QUARN_YAML_EMITTER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

// A value to write. Mappings keep their members in the order given.
struct YamlValue {
  enum class Kind { kText, kInt, kBool, kMapping, kSequence };

  Kind kind = Kind::kText;
  std::string text;
  int64_t number = 0;
  bool flag = false;
  std::vector<std::pair<std::string, YamlValue>> members;
  std::vector<YamlValue> items;

  static YamlValue Text(std::string_view s);
  static YamlValue Int(int64_t n);
  static YamlValue Bool(bool b);
  static YamlValue Mapping();
  static YamlValue Sequence();

  // Appends a mapping member / a sequence item; returns the added value.
  YamlValue& Add(std::string_view key, YamlValue value);
  YamlValue& Append(YamlValue value);
};

// The whole document for a top-level mapping: "key: value" lines at column 0,
// or "{}\n" when it has no members. Other top-level values are written as a
// single node. The text always ends with a line break.
std::string EmitYaml(const YamlValue& top);

}  // namespace quarn

#endif  // QUARN_YAML_EMITTER_H_
