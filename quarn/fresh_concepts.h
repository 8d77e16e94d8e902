// The documents a produce run writes from the concept records of the
// OpenAPI and GraphQL tools: the description from the folder metadata or
// the tool's placeholder, the tool's resource and tags, the body with its
// Relationships section, and the index line.
#ifndef QUARN_FRESH_CONCEPTS_H_
#define QUARN_FRESH_CONCEPTS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/concept.h"
#include "quarn/emission.h"
#include "quarn/folder_metadata.h"

namespace quarn {

// What differs between the tools.
struct ConceptStyle {
  // The resource up to the concept's rel: "openapi:///petstore.yaml#/".
  std::string resource_prefix;
  // The description of a concept the metadata has no entry for.
  std::function<std::string(const Concept&)> placeholder;
  // The header's tags.
  std::function<std::vector<std::string>(const Concept&)> tags;
  // The visible text of a Relationships entry to the concept at rel.
  std::function<std::string(std::string_view rel)> link_text;
};

// One fresh concept per record, in order. The records are taken apart:
// their bodies and names move into the documents.
std::vector<FreshConcept> FreshConcepts(std::vector<Concept> concepts, const FolderMetadata& meta,
                                        const ConceptStyle& style, const std::string& timestamp);

}  // namespace quarn

#endif  // QUARN_FRESH_CONCEPTS_H_
