/*
 * Turns YAML text, or an already parsed node, into a JSON value by walking the node tree
 * recursively. YamlToJson parses the text and hands the root to Converter, which carries only a
 * depth count and passes the first error straight up as its result. Scalars go through
 * ResolveScalar, which yields a JSON value together with a ScalarKind; the converter uses that
 * kind to refuse non-finite floats and keys that are not strings. A mapping's own members are
 * converted before its merge keys are applied, so merged members only fill gaps.
 */
#include "yaml_json.h"

#include <cmath>
#include <string>

#include <re2/re2.h>

#include "quarn/numbers.h"
#include "quarn/text.h"

namespace quarn::openapi {

namespace {

using nlohmann::json;

std::string At(const YamlNode& node) { return "yaml: line " + std::to_string(node.line) + ": "; }

// Tags are compared in their short form ("!!int").
std::string ShortTag(const std::string& tag) {
  // The long form "tag:yaml.org,2002:int" becomes "!!int"; application tags pass through
  // unchanged.
  static constexpr std::string_view kLong = "tag:yaml.org,2002:";
  if (tag.starts_with(kLong)) return "!!" + tag.substr(kLong.size());
  return tag;
}

// Empty text counts as null, which is what lets ResolvePlain read s[0] after this test.
bool IsNullText(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// Only these spellings are booleans; "yes", "no", "on" and "off" stay strings.
std::optional<bool> BoolText(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

// A sign is accepted before infinity but not before NaN: "-.inf" gives negative infinity, while
// "-.nan" is no special float.
std::optional<double> SpecialFloat(std::string_view s) {
  std::string_view body = s;
  double sign = 1;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    if (body[0] == '-') sign = -1;
    body.remove_prefix(1);
  }
  if (body == ".inf" || body == ".Inf" || body == ".INF") return sign * HUGE_VAL;
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::nan("");
  return std::nullopt;
}

// YAML's float notation: digits with an optional fraction and exponent.
const RE2& FloatRE() {
  static const RE2 re("^[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?$");
  return re;
}

// YYYY-MM-DD, optionally followed by a time: a timestamp, not a string.
const RE2& TimestampRE() {
  static const RE2 re(
      "^[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}"
      "([Tt ][0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}(\\.[0-9]*)?(Z|[-+][0-9]{1,2}(:[0-9]{2})?)?)?$");
  return re;
}

// Digit separators go before parsing, so "1_000" is read as 1000.
std::string WithoutUnderscores(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

// An integer of the signed 64-bit range, or a decimal one up to 18446744073709551615, kept exact
// as unsigned. Anything larger gives nullopt, and the callers then try it as a float.
std::optional<json> IntegerText(std::string_view s) {
  const std::string plain = WithoutUnderscores(s);
  if (auto v = ParseInt(plain)) return json(*v);
  // Values above the signed range that still fit in 64 bits.
  std::string_view digits = plain;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  // Digits only, because strtoull would also accept a minus sign and wrap the value around. The
  // largest 64-bit value has 20 digits, so longer text is not tried.
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
      digits.size() <= 20) {
    // strtoull reports overflow only through errno and never clears it. 99999999999999999999
    // passes the length test but sets ERANGE here.
    errno = 0;
    char* end = nullptr;
    const std::string text(digits);
    const unsigned long long u = std::strtoull(text.c_str(), &end, 10);
    if (errno == 0 && end && *end == '\0') return json(static_cast<uint64_t>(u));
  }
  return std::nullopt;
}

std::optional<json> FloatText(std::string_view s) {
  const std::string plain = WithoutUnderscores(s);
  // The pattern decides what counts as a float, so ParseFloat sees no other notation; "1.0.0"
  // stops here.
  if (!RE2::FullMatch(plain, FloatRE())) return std::nullopt;
  auto v = ParseFloat(plain);
  if (!v) return std::nullopt;
  return json(*v);
}

// Timestamps have a kind of their own although their JSON value is a string: StringKey accepts
// kString alone, so an unquoted date is refused as a key.
enum class ScalarKind { kNull, kBool, kInt, kFloat, kTimestamp, kString };

struct Resolved {
  ScalarKind kind = ScalarKind::kString;
  json value;
};

// How YAML reads an untagged plain scalar.
Resolved ResolvePlain(const std::string& s) {
  if (IsNullText(s)) return {ScalarKind::kNull, json(nullptr)};
  if (auto b = BoolText(s)) return {ScalarKind::kBool, json(*b)};
  if (auto f = SpecialFloat(s)) return {ScalarKind::kFloat, json(*f)};
  const char c = s[0];
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
    if (c >= '0' && c <= '9' && RE2::FullMatch(s, TimestampRE())) {
      return {ScalarKind::kTimestamp, json(s)};
    }
    // No integer starts with a dot, so ".5" goes directly to the float test.
    if (c != '.') {
      if (auto i = IntegerText(s)) return {ScalarKind::kInt, std::move(*i)};
    }
    if (auto f = FloatText(s)) return {ScalarKind::kFloat, std::move(*f)};
  }
  return {ScalarKind::kString, json(s)};
}

// An explicit tag outweighs the style: !!int '12' is the number 12 although quoted. Without a tag,
// only plain text is interpreted.
Result<Resolved> ResolveScalar(const YamlNode& node) {
  if (node.kind == YamlNode::Kind::kNull) return Resolved{ScalarKind::kNull, json(nullptr)};
  const std::string tag = ShortTag(node.tag);
  if (tag.empty()) {
    if (node.style != YamlNode::Style::kPlain) return Resolved{ScalarKind::kString, json(node.value)};
    return ResolvePlain(node.value);
  }
  auto wrong = [&](std::string_view as) {
    return Fail(At(node) + "cannot decode " + Quote(node.value) + " as a " + std::string(as));
  };
  if (tag == "!!str" || tag == "!" || tag == "!!binary") {
    return Resolved{ScalarKind::kString, json(node.value)};
  }
  if (tag == "!!null") {
    if (!IsNullText(node.value)) return wrong("!!null");
    return Resolved{ScalarKind::kNull, json(nullptr)};
  }
  if (tag == "!!bool") {
    auto b = BoolText(node.value);
    if (!b) return wrong("!!bool");
    return Resolved{ScalarKind::kBool, json(*b)};
  }
  if (tag == "!!int") {
    auto i = IntegerText(node.value);
    if (!i) return wrong("!!int");
    return Resolved{ScalarKind::kInt, std::move(*i)};
  }
  if (tag == "!!float") {
    if (auto f = SpecialFloat(node.value)) return Resolved{ScalarKind::kFloat, json(*f)};
    // Integer notations are valid floats too, including those FloatRE does not match, such as hex.
    // Converting to double makes "!!float 1" come out as 1.0.
    if (auto i = IntegerText(node.value)) {
      return Resolved{ScalarKind::kFloat, json(i->get<double>())};
    }
    auto f = FloatText(node.value);
    if (!f) return wrong("!!float");
    return Resolved{ScalarKind::kFloat, std::move(*f)};
  }
  if (tag == "!!timestamp") return Resolved{ScalarKind::kTimestamp, json(node.value)};
  // Application tags do not change what the text means.
  if (node.style != YamlNode::Style::kPlain) return Resolved{ScalarKind::kString, json(node.value)};
  return ResolvePlain(node.value);
}

// A quoted "<<" is an ordinary key unless it is tagged as a merge.
bool IsMergeKey(const YamlNode& key) {
  return key.kind == YamlNode::Kind::kScalar && key.value == "<<" &&
         ((key.tag.empty() && key.style == YamlNode::Style::kPlain) ||
          ShortTag(key.tag) == "!!merge");
}

// Describes a key for the error message only; a collection has no text of its own, so its kind is
// named.
std::string KeyText(const YamlNode& key) {
  if (key.kind == YamlNode::Kind::kMapping) return "of mapping kind";
  if (key.kind == YamlNode::Kind::kSequence) return "of sequence kind";
  if (key.kind == YamlNode::Kind::kNull) return "null";
  return key.value.empty() ? "null" : key.value;
}

class Converter {
 public:
  Result<json> Convert(const YamlNode& node, int depth) {
    // The root is at depth 0 and each child adds one, so depth 512 is still accepted and 513
    // fails. This bounds the recursion.
    if (depth > kMaxNesting) {
      return Fail(At(node) + "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    switch (node.kind) {
      case YamlNode::Kind::kNull:
        return json(nullptr);
      case YamlNode::Kind::kScalar: {
        auto r = ResolveScalar(node);
        if (!r) return std::unexpected(r.error());
        // JSON has no notation for infinity or NaN, and nlohmann would silently write them as
        // null.
        if (r->kind == ScalarKind::kFloat && !std::isfinite(r->value.get<double>())) {
          return Fail(At(node) + "json: unsupported value " + node.value);
        }
        return std::move(r->value);
      }
      case YamlNode::Kind::kSequence: {
        json out = json::array();
        for (const YamlNode& item : node.items) {
          auto v = Convert(item, depth + 1);
          if (!v) return v;
          out.push_back(std::move(*v));
        }
        return out;
      }
      case YamlNode::Kind::kMapping:
        return ConvertMapping(node, depth);
    }
    return json(nullptr);
  }

 private:
  Result<std::string> StringKey(const YamlNode& key) {
    if (key.kind == YamlNode::Kind::kScalar) {
      auto r = ResolveScalar(key);
      if (!r) return std::unexpected(r.error());
      // The kind is tested rather than the JSON type, since a timestamp also holds a string. Thus
      // 1.0.0 passes as a key, but 200 and 2026-01-01 do not.
      if (r->kind == ScalarKind::kString) return r->value.get<std::string>();
    }
    return Fail(At(key) + "mapping key " + KeyText(key) +
                " is not a string, so the document cannot be written as JSON"
                " (quote the key)");
  }

  Result<json> ConvertMapping(const YamlNode& node, int depth) {
    json out = json::object();
    // Merges wait until all own members are in, wherever "<<" stands in the mapping. The pointers
    // refer into node, which outlives this call.
    std::vector<const YamlNode*> merges;
    for (const auto& [key, value] : node.members) {
      if (IsMergeKey(key)) {
        merges.push_back(&value);
        continue;
      }
      auto name = StringKey(key);
      if (!name) return std::unexpected(name.error());
      auto v = Convert(value, depth + 1);
      if (!v) return v;
      // Assignment means that a repeated key would keep its last value.
      out[*name] = std::move(*v);
    }
    // Merged members never replace the mapping's own; among several merged
    // mappings the first one given wins.
    for (const YamlNode* merge : merges) {
      std::vector<const YamlNode*> sources;
      if (merge->kind == YamlNode::Kind::kMapping) {
        sources.push_back(merge);
      } else if (merge->kind == YamlNode::Kind::kSequence) {
        for (const YamlNode& item : merge->items) sources.push_back(&item);
      }
      for (const YamlNode* source : sources) {
        if (source->kind != YamlNode::Kind::kMapping) {
          return Fail(At(*source) + "map merge requires a mapping or a list of mappings");
        }
        // The source is converted as a whole, so its own merge keys are already applied, and an
        // error inside it fails this mapping too.
        auto v = Convert(*source, depth + 1);
        if (!v) return v;
        for (auto& [k, member] : v->items()) {
          // This one test covers both precedence rules, because out already holds the own members
          // and those of earlier sources.
          if (!out.contains(k)) out[k] = std::move(member);
        }
      }
      // Reached for a scalar, a null or an empty list, none of which supplies a mapping.
      if (sources.empty()) {
        return Fail(At(*merge) + "map merge requires a mapping or a list of mappings");
      }
    }
    return out;
  }
};

}  // namespace

Result<json> YamlNodeToJson(const YamlNode& node) { return Converter().Convert(node, 0); }

Result<json> YamlToJson(std::string_view text) {
  auto node = ParseYaml(text);
  if (!node) return std::unexpected(node.error());
  return YamlNodeToJson(*node);
}

}  // namespace quarn::openapi
