// A built and validated GraphQL schema: every type by name with its
// extensions merged in, the directives, and the root operation types.
// Definitions from the standard prelude are marked built in.
#ifndef QUARN_GRAPHQL_TYPE_SYSTEM_H_
#define QUARN_GRAPHQL_TYPE_SYSTEM_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ast.h"
#include "quarn/status.h"

namespace quarn::graphql {

struct Schema {
  // Looked up by string_view, without building a string per look-up.
  std::map<std::string, TypeDef, std::less<>> types;
  std::map<std::string, DirectiveDef, std::less<>> directives;
  // Root operation type names; empty when the schema has none.
  std::string query_type, mutation_type, subscription_type;

  const TypeDef* Find(std::string_view name) const;
  const TypeDef* QueryRoot() const { return Find(query_type); }
  const TypeDef* MutationRoot() const { return Find(mutation_type); }
  const TypeDef* SubscriptionRoot() const { return Find(subscription_type); }
};

// Parses the prelude followed by source, merges extensions, applies the
// type-system validation rules and adds __schema and __type to the query
// root. The error reads "<source_name>:<line>:<column>: <message>", at the
// first problem in the source.
Result<Schema> BuildSchema(std::string_view source, std::string_view source_name);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_TYPE_SYSTEM_H_
