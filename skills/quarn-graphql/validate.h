// The type-system validation rules of GraphQL, applied to a schema whose
// extensions are merged: unique names, known types, input and output
// positions, interface implementations, union members, root operation
// types, directive use and reserved names.
#ifndef QUARN_GRAPHQL_VALIDATE_H_
#define QUARN_GRAPHQL_VALIDATE_H_

#include <optional>
#include <string>
#include <vector>

#include "ast.h"
#include "type_system.h"

namespace quarn::graphql {

// One rule broken, at its place in the source.
struct Problem {
  Loc loc;
  std::string message;
};

// The root operation entries as written, which the schema keeps only as
// names.
struct RootSyntax {
  bool defined = false;  // the source has a schema definition
  Loc definition;        // its place; 1:1 without one
  std::vector<OperationTypeDef> operations;  // of the definition and extensions
  std::vector<Directive> directives;         // likewise
};

// Only the problem earliest in the source is reported, so only that one is
// kept in *first.
void NoteProblem(std::optional<Problem>* first, Loc loc, std::string message);

// Notes the problems of the schema's own (not built-in) definitions.
void ValidateSchema(const Schema& schema, const RootSyntax& roots, std::optional<Problem>* first);

// "an object type", "a union": the kind words with their article.
std::string KindWithArticle(TypeKind kind);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_VALIDATE_H_
