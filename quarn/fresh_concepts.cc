/*
 * Builds one document per concept record, in input order, copying what several outputs need and
 * moving each field out of the record at its last use.
 */
#include "quarn/fresh_concepts.h"

#include <utility>

#include "quarn/relationships.h"

namespace quarn {
namespace {

FreshConcept Fresh(Concept&& c, const FolderMetadata& meta, const ConceptStyle& style,
                   const std::string& timestamp) {
  const auto it = meta.find(c.rel);
  // A missing entry and an empty one are treated alike from here on.
  const std::string entry = it == meta.end() ? std::string() : it->second;
  std::string description = entry.empty() ? style.placeholder(c) : entry;
  std::vector<std::string> tags = style.tags(c);
  std::vector<Relationship> rels;
  rels.reserve(c.links.size());
  for (const std::string& link : c.links) {
    // The link starts at the bundle root: things/B becomes /things/B.md.
    rels.push_back({"references", "/" + link + ".md", style.link_text(link)});
  }
  std::string body =
      rels.empty() ? std::move(c.body) : AppendRelationshipsSection(c.body, "Relationships", rels);
  FreshConcept fresh;
  fresh.path = c.rel + ".md";
  fresh.title = c.title;
  // Without an entry the index shows the type, not the placeholder. This must precede the next
  // statement, which moves c.typ away.
  fresh.index_line = "- [" + c.title + "](" + c.rel + ".md) - " + (entry.empty() ? c.typ : entry) + "\n";
  fresh.doc = MakeFreshDoc(std::move(c.typ), c.title, std::move(description),
                           style.resource_prefix + c.rel, std::move(tags), timestamp, std::move(body));
  // Moved last, since the path, index line and resource are built from it.
  fresh.message_key = std::move(c.rel);
  return fresh;
}

}  // namespace

std::vector<FreshConcept> FreshConcepts(std::vector<Concept> concepts, const FolderMetadata& meta,
                                        const ConceptStyle& style, const std::string& timestamp) {
  std::vector<FreshConcept> out;
  out.reserve(concepts.size());
  for (Concept& c : concepts) out.push_back(Fresh(std::move(c), meta, style, timestamp));
  return out;
}

}  // namespace quarn
