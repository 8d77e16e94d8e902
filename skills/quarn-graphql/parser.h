// Parser of the GraphQL type-system language: schema, type and directive
// definitions and their extensions, with descriptions, directives and
// default values. Hostile input is bounded: nesting of types and values,
// the number of definitions and the number of their elements are capped, so parsing needs neither deep
// recursion nor unbounded memory beyond the size of the source.
#ifndef QUARN_GRAPHQL_PARSER_H_
#define QUARN_GRAPHQL_PARSER_H_

#include <cstddef>
#include <string_view>

#include "ast.h"
#include "lexer.h"

namespace quarn::graphql {

inline constexpr int kMaxNesting = 64;
inline constexpr size_t kMaxDefinitions = 100000;
// Fields, arguments, enum values, members, directives and value items
// together, which bounds the memory of the tree.
inline constexpr size_t kMaxElements = 1000000;

// Parses source into *doc (appending to it); false with *error set at the
// first syntax error.
bool ParseDocument(std::string_view source, Document* doc, SyntaxError* error);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_PARSER_H_
