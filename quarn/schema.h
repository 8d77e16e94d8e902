// The machine-readable self-description every program prints on "schema".
#ifndef QUARN_SCHEMA_H_
#define QUARN_SCHEMA_H_

#include <cstdio>
#include <string>
#include <vector>

#include "quarn/status.h"

namespace quarn {

struct FlagSchema {
  std::string name;
  std::string type;  // "string", "int" or "bool"
  std::string description;
  bool required = false;
  std::string default_value;  // written only when not empty
  std::string env;            // written only when not empty
};

struct CommandSchema {
  std::string name;
  std::string description;
  std::vector<FlagSchema> flags;
};

struct SkillSchema {
  std::string name;
  std::string description;
  std::vector<CommandSchema> commands;
};

// The JSON text, two-space indented, ending in one LF.
std::string SchemaJson(const SkillSchema& schema);

// Writes SchemaJson to out; the only error is a failed write.
Status PrintSchema(std::FILE* out, const SkillSchema& schema);

}  // namespace quarn

#endif  // QUARN_SCHEMA_H_
