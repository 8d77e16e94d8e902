// A YAML document as a JSON value: plain scalars are resolved the way YAML
// defines (null, booleans, integers in decimal, hex, octal and binary,
// floats), quoted and block scalars stay strings, merge keys ("<<") are
// applied. A mapping key that is not a string cannot be written as JSON
// and is an error, like infinities and NaN.
#ifndef QUARN_OPENAPI_YAML_JSON_H_
#define QUARN_OPENAPI_YAML_JSON_H_

#include <string_view>

#include <nlohmann/json.hpp>

#include "quarn/status.h"
#include "quarn/yaml.h"

namespace quarn::openapi {

// Deepest nesting of mappings and sequences accepted, aliases expanded.
inline constexpr int kMaxNesting = 512;

Result<nlohmann::json> YamlToJson(std::string_view text);

// The JSON value of one parsed node.
Result<nlohmann::json> YamlNodeToJson(const YamlNode& node);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_YAML_JSON_H_
