/*
 * Supplies the OpenAPI wording for the shared concept writer: FreshApiConcepts fills a
 * ConceptStyle with prefix, placeholder, tags and link text and hands it to FreshConcepts, while
 * IndexHead builds the top of the index page.
 */
#include "produce_concepts.h"

#include <utility>

#include "extract.h"
#include "quarn/fresh_concepts.h"

namespace quarn::openapi {

std::string placeholderFor(const Concept& c) {
  return (c.typ == "Schema" ? "API schema " : "API endpoint ") + c.title;
}

std::vector<FreshConcept> FreshApiConcepts(std::vector<Concept> concepts, const FolderMetadata& meta,
                                        const std::string& spec_base_name,
                                        const std::string& timestamp) {
  ConceptStyle style;
  style.resource_prefix = "openapi:///" + spec_base_name + "#/";
  style.placeholder = placeholderFor;
  style.tags = [](const Concept& c) {
    return std::vector<std::string>{"openapi", c.typ == "Schema" ? "schema" : "endpoint"};
  };
  style.link_text = refName;
  return FreshConcepts(std::move(concepts), meta, style, timestamp);
}

std::string IndexHead(const Document& doc) {
  // A missing info object and an empty title both fall back to "API".
  const std::string title = doc.info && !doc.info->title.empty() ? doc.info->title : "API";
  return "# API Catalog: " + title +
         "\n\nThis QUARN bundle documents an OpenAPI specification.\n\n## Concepts\n\n";
}

}  // namespace quarn::openapi
