// YAML for the bundle files. Reading goes through libyaml into a small node
// tree that keeps every scalar's literal text; hostile input (alias bombs,
// deep nesting, huge documents) ends in an error, not in exhausted memory.
// Writing is our own emitter (yaml_emitter.h).
#ifndef QUARN_YAML_H_
#define QUARN_YAML_H_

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
  size_t max_nodes = 4'000'000;    // nodes after expanding aliases
  size_t max_input = 256u << 20;   // bytes
};

// Parses one document (an empty input gives a null node). Errors read
// "yaml: line N: <problem>". Duplicate keys in a mapping are errors:
// "yaml: line N: mapping key \"k\" already defined at line M".
Result<YamlNode> ParseYaml(std::string_view text, const YamlLimits& limits = {});

}  // namespace quarn

#endif  // QUARN_YAML_H_
