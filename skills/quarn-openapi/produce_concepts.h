// The documents a produce run writes, made from the extracted concepts:
// description from the folder metadata or a placeholder, resource, tags,
// and the body with its Relationships section.
#ifndef QUARN_OPENAPI_PRODUCE_CONCEPTS_H_
#define QUARN_OPENAPI_PRODUCE_CONCEPTS_H_

#include <string>
#include <vector>

#include "openapi_model.h"
#include "quarn/concept.h"
#include "quarn/emission.h"
#include "quarn/folder_metadata.h"

namespace quarn::openapi {

// "API schema Pet" or "API endpoint GET /pets".
std::string placeholderFor(const Concept& c);

std::vector<FreshConcept> FreshApiConcepts(std::vector<Concept> concepts, const FolderMetadata& meta,
                                        const std::string& spec_base_name,
                                        const std::string& timestamp);

// Heading, introduction and section heading of index.md.
std::string IndexHead(const Document& doc);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_PRODUCE_CONCEPTS_H_
