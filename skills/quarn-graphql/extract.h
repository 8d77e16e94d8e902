// Turning a GraphQL schema into concept records: one per object,
// interface, input object, enum and union type, and one per field of the
// query, mutation and subscription root types.
#ifndef QUARN_GRAPHQL_EXTRACT_H_
#define QUARN_GRAPHQL_EXTRACT_H_

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/concept.h"
#include "type_system.h"

namespace quarn::graphql {

// Type records in ascending name order, then queries, mutations and
// subscriptions, each sorted by field name.
std::vector<Concept> extractConcepts(const Schema& schema);

// The record of one named type; names is the set of emitted type names.
Concept typeConcept(const TypeDef& type, const std::set<std::string>& names);

// The records of the fields of one root type (none when root is null),
// with the concept type text ("GraphQL Query") and folder ("queries").
std::vector<Concept> operationConcepts(const TypeDef* root, std::string_view typ, std::string_view folder,
                                       const std::set<std::string>& names);

// The description of a concept that has none of its own: "GraphQL type
// User", "GraphQL query users".
std::string placeholderFor(const Concept& c);

// The kind word of a concept type: "GraphQL Query" gives "query".
std::string KindWord(std::string_view typ);

// Lower case, runs of other characters than a-z and 0-9 turned into one
// "-", trimmed of "-": user_by_id gives user-by-id.
std::string slugify(std::string_view text);

// Line feeds turned into spaces, white space trimmed.
std::string sanitizeLine(std::string_view text);

// folder + "/" + name, each segment kept within the file name limit
// ("types/User", "queries/userbyid").
std::string ConceptRel(std::string_view folder, std::string_view name);

// The text after the last "/" of a rel.
std::string refName(std::string_view rel);

// The named type inside any list wrappers: [[Post!]]! gives Post.
std::string underlying(const TypeRef& type);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_EXTRACT_H_
