// Loading a GraphQL schema file into a validated schema.
#ifndef QUARN_GRAPHQL_LOAD_H_
#define QUARN_GRAPHQL_LOAD_H_

#include <cstddef>
#include <string>

#include "quarn/status.h"
#include "type_system.h"

namespace quarn::graphql {

// Larger files are refused before parsing, so that hostile input cannot
// exhaust memory.
inline constexpr size_t kMaxSchemaBytes = 64u << 20;

// Reads and builds the schema at path. Read errors come back unchanged;
// parse and validation errors read "<base name>:<line>:<column>: <message>".
Result<Schema> loadSchema(const std::string& path);

// The part of path after its last "/" or "\", the whole path without them.
std::string SourceName(const std::string& path);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_LOAD_H_
