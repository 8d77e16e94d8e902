// YAML for the bundle files. Reading goes through libyaml into a small node
// tree that keeps every scalar's literal text; hostile input (alias bombs,
// deep nesting, huge documents) ends in an error, not in exhausted memory.
// Writing is our own emitter (yaml_emitter.h).
#ifndef QUARN_YAML_H_
#define QUARN_YAML_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quarn/status.h"

namespace quarn {

struct YamlNode {
  enum class Kind { kNull, kScalar, kSequence, kMapping };
  enum class Style { kPlain, kQuoted, kBlock };  // how a scalar was written

  Kind kind = Kind::kNull;
  std::string tag;      // explicit tag as written ("!!str"), or empty
  std::string value;    // scalar text
  Style style = Style::kPlain;
  std::vector<YamlNode> items;                          // sequence
  std::vector<std::pair<YamlNode, YamlNode>> members;   // mapping, in order
  int line = 0;         // 1-based line of the node's start
  int column = 0;       // 1-based

  // A plain scalar that YAML resolves to null ("", "~", "null", ...) counts
  // as null; so does an empty document.
  bool IsNull() const;
  // Finds a member whose key is a scalar with this text.
  const YamlNode* Find(std::string_view key) const;
};

struct YamlLimits {
  size_t max_depth = 256;          // nesting levels
  size_t max_nodes = 1'000'000;    // nodes after expanding aliases
  size_t max_input = 256u << 20;   // bytes
  size_t max_alias_text = 64u << 20;  // scalar bytes copied by aliases
};

// The tag a YAML reader gives a plain (unquoted, untagged) scalar with this
// text: "!!null", "!!bool", "!!int", "!!float", "!!timestamp" or "!!str".
// Underscores in numbers, 0x/0o/0b and leading-zero octal forms, .inf and
// .nan count as numbers.
std::string_view PlainScalarTag(std::string_view text);

// The tag a node resolves to: its explicit tag, "!!map", "!!seq", "!!str"
// for quoted and block scalars, PlainScalarTag for plain ones.
std::string ResolvedTag(const YamlNode& node);

// YAML 1.1 sexagesimal numbers such as 1:20 or 190:20:30.15.
bool IsYamlBase60(std::string_view text);

// Decoding a tree into records, with the error texts of the common Go YAML
// library: "line N: cannot unmarshal !!map into string". Scalar values and
// null leave the literal text ("" for null); a !!binary scalar is decoded
// from base64.
std::string UnmarshalError(const YamlNode& node, std::string_view into);
Result<std::string> ScalarText(const YamlNode& node);
// "yaml: unmarshal errors:\n  line 1: ...\n  line 2: ..." from the list.
Error UnmarshalErrors(const std::vector<std::string>& errors);

// Parses the first document of a stream (an empty or comment-only input
// gives a null node). Syntax errors read "yaml: line N: <problem>" with
// libyaml's problem text, numbered the way the Go YAML library numbers them
// (no "line N: " part for a problem on the first line); the limits give
// "yaml: document contains excessive aliasing" and
// "yaml: exceeded max depth of N"; a
// duplicate scalar key in a mapping reads
// "yaml: unmarshal errors:\n  line N: mapping key \"k\" already defined at line M".
Result<YamlNode> ParseYaml(std::string_view text, const YamlLimits& limits = {});

// A fast reader for the plain headers that the producers write: a
// top-level mapping of scalars, lists of scalars and mappings of scalars,
// one per line, printable ASCII. It returns the tree ParseYaml would
// return, or nullopt for any input outside that shape (ParseYaml then
// decides, with its errors).
std::optional<YamlNode> ParseSimpleYaml(std::string_view text);

}  // namespace quarn

#endif  // QUARN_YAML_H_
