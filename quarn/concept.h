// The concept record the OpenAPI and GraphQL tools extract from their
// source before it becomes a concept document.
#ifndef QUARN_CONCEPT_H_
#define QUARN_CONCEPT_H_

#include <string>
#include <vector>

namespace quarn {

struct Concept {
  std::string rel;    // bundle path without ".md", e.g. schemas/Pet
  std::string typ;    // concept type, e.g. "Schema", "API Endpoint"
  std::string title;
  std::string body;   // Markdown, before any Relationships section
  std::vector<std::string> links;  // rel paths referred to; unique, sorted
};

}  // namespace quarn

#endif  // QUARN_CONCEPT_H_
