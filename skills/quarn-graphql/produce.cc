// quarn-graphql produce: documents one SDL file as a bundle, one concept
// per named type and per root operation field, each with a Relationships
// section naming the types it refers to.
#include <string>
#include <vector>

#include "extract.h"
#include "load.h"
#include "options.h"
#include "quarn/emission.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/folder_metadata.h"
#include "quarn/produce_cli.h"
#include "quarn/relationships.h"

namespace quarn::graphql {
namespace {

constexpr std::string_view kIndexHead =
    "# GraphQL Catalog\n\nThis QUARN bundle documents a GraphQL schema.\n\n## Concepts\n\n";

std::string MetadataEntry(const FolderMetadata& meta, const std::string& key) {
  const auto it = meta.find(key);
  return it == meta.end() ? std::string() : it->second;
}

// Takes the record apart: its body and names move into the document.
FreshConcept Fresh(Concept&& c, const FolderMetadata& meta, const std::string& schema_name,
                   const RunClock& clock) {
  std::vector<Relationship> rels;
  rels.reserve(c.links.size());
  for (const std::string& link : c.links) rels.push_back({"references", "/" + link + ".md", refName(link)});
  std::string body =
      rels.empty() ? std::move(c.body) : AppendRelationshipsSection(c.body, "Relationships", rels);
  const std::string kind = kindWord(c.typ);
  const std::string entry = MetadataEntry(meta, c.rel);
  const std::string description = entry.empty() ? placeholderFor(c) : entry;
  FreshConcept fresh;
  fresh.path = c.rel + ".md";
  fresh.title = c.title;
  fresh.index_line = "- [" + c.title + "](" + c.rel + ".md) - " + (entry.empty() ? c.typ : entry) + "\n";
  fresh.doc = MakeFreshDoc(std::move(c.typ), c.title, description,
                           "graphql:///" + schema_name + "#/" + c.rel, {"graphql", kind}, clock.timestamp,
                           std::move(body));
  fresh.message_key = std::move(c.rel);
  return fresh;
}

}  // namespace

int Produce(const ProduceOptions& options) {
  const Result<std::string> path = AbsPath(options.schema);
  if (!path) Fatal("Failed to resolve schema path: " + path.error().message);
  std::vector<Concept> concepts;
  Result<FolderMetadata> meta;
  {
    // The schema is done with once its records are drawn; the memory it
    // frees serves the documents.
    const Result<Schema> schema = loadSchema(*path);
    if (!schema) Fatal("Failed to load GraphQL schema: " + schema.error().message);
    meta = ReadFolderMetadata(DirName(*path));
    if (!meta) Fatal("Failed to read folder metadata: " + meta.error().message);
    concepts = extractConcepts(*schema);
  }
  const RunClock clock = RunClock::Now();
  const std::string schema_name = BaseName(*path);
  std::vector<FreshConcept> fresh;
  fresh.reserve(concepts.size());
  for (Concept& c : concepts) fresh.push_back(Fresh(std::move(c), *meta, schema_name, clock));
  concepts = {};
  EmitBundle(options.out, fresh, clock, kIndexHead);
  return 0;
}

}  // namespace quarn::graphql
