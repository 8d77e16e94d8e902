// Turning a loaded API description into concept records: one per
// component schema (a Columns table of its properties) and one per
// operation (its parameters and responses), with links to the schema
// concepts each refers to.
#ifndef QUARN_OPENAPI_EXTRACT_H_
#define QUARN_OPENAPI_EXTRACT_H_

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "openapi_model.h"
#include "quarn/concept.h"

namespace quarn::openapi {

// All schema concepts in byte order of name, then all endpoint concepts by
// path and method. Two records may share a rel.
std::vector<Concept> extractConcepts(const Document& doc);

Concept schemaConcept(const std::string& name, const SchemaRef& ref);

Concept endpointConcept(std::string_view method, std::string_view path, const Operation& op,
                        const std::set<std::string>& schema_names);

// "Pet", "array<Pet>", "string|null", "object"; empty for no schema.
std::string schemaTypeString(const SchemaRef* ref);

// The rel of a schema concept ("schemas/Pet") and of an endpoint concept
// ("endpoints/list-pets"), each segment kept within the file name limit.
std::string SchemaRel(std::string_view name);
std::string EndpointRel(std::string_view slug);

// The text after the last "/" of a reference.
std::string refName(std::string_view ref);

// The schema a property points at, directly or as array items.
std::string propRefName(const SchemaRef* ref);

// Lower-case ASCII letters and digits joined by single hyphens.
std::string slugify(std::string_view text);

// A table cell: "|" escaped, line feeds as spaces, trimmed.
std::string sanitize(std::string_view text);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_EXTRACT_H_
