/*
 * Turns extracted concepts into documents ready to be emitted, and builds the text that opens the
 * index. freshConcepts makes one output per concept in input order, taking the description from
 * the folder metadata or placeholderFor and the body from bodyWithRelationships. Nothing is kept
 * between calls, so the result depends on the arguments alone.
 */
#include "produce_concepts.h"

#include "extract.h"
#include "quarn/relationships.h"

namespace quarn::openapi {

namespace {

// Returns an empty string for a missing key, so the caller treats a missing entry and an empty one
// alike.
std::string MetaEntry(const FolderMetadata& meta, const std::string& key) {
  auto it = meta.find(key);
  return it == meta.end() ? std::string() : it->second;
}

}  // namespace

std::string placeholderFor(const Concept& c) {
  return (c.typ == "Schema" ? "API schema " : "API endpoint ") + c.title;
}

std::string bodyWithRelationships(const Concept& c) {
  std::vector<Relationship> rels;
  rels.reserve(c.links.size());
  for (const std::string& link : c.links) {
    // A link x becomes "/x.md", the same shape as the path freshConcepts gives a concept whose rel
    // is x, with a leading slash.
    rels.push_back(Relationship{"references", "/" + link + ".md", refName(link)});
  }
  return AppendRelationshipsSection(c.body, "Relationships", rels);
}

std::vector<FreshConcept> freshConcepts(const std::vector<Concept>& concepts,
                                        const FolderMetadata& meta,
                                        const std::string& spec_base_name,
                                        const std::string& timestamp) {
  std::vector<FreshConcept> out;
  out.reserve(concepts.size());
  for (const Concept& c : concepts) {
    const std::string entry = MetaEntry(meta, c.rel);
    std::string description = entry.empty() ? placeholderFor(c) : entry;
    FreshConcept fresh;
    fresh.path = c.rel + ".md";
    fresh.title = c.title;
    fresh.message_key = c.rel;
    // Without a metadata entry the index line shows the bare type, while the document itself gets
    // the longer placeholder.
    fresh.index_line = "- [" + c.title + "](" + c.rel + ".md) - " + (entry.empty() ? c.typ : entry) + "\n";
    fresh.doc = MakeFreshDoc(c.typ, c.title, std::move(description),
                             "openapi:///" + spec_base_name + "#/" + c.rel,
                             {"openapi", c.typ == "Schema" ? "schema" : "endpoint"}, timestamp,
                             bodyWithRelationships(c));
    out.push_back(std::move(fresh));
  }
  return out;
}

std::string indexHead(const Document& doc) {
  // A missing info object and an empty title both give "API".
  const std::string title = doc.info && !doc.info->title.empty() ? doc.info->title : "API";
  return "# API Catalog: " + title +
         "\n\nThis QUARN bundle documents an OpenAPI specification.\n\n## Concepts\n\n";
}

}  // namespace quarn::openapi
