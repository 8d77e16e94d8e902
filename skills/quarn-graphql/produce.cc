// quarn-graphql produce: documents one SDL file as a bundle, one concept
// per named type and per root operation field, each with a Relationships
// section naming the types it refers to.
#include <string>
#include <utility>
#include <vector>

#include "extract.h"
#include "load.h"
#include "options.h"
#include "quarn/emission.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/folder_metadata.h"
#include "quarn/fresh_concepts.h"
#include "quarn/produce_cli.h"

namespace quarn::graphql {
namespace {

constexpr std::string_view kIndexHead =
    "# GraphQL Catalog\n\nThis QUARN bundle documents a GraphQL schema.\n\n## Concepts\n\n";

}  // namespace

int Produce(const SourceProduceOptions& options) {
  const Result<std::string> path = AbsPath(options.source);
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
  ConceptStyle style;
  style.resource_prefix = "graphql:///" + BaseName(*path) + "#/";
  style.placeholder = placeholderFor;
  style.tags = [](const Concept& c) { return std::vector<std::string>{"graphql", KindWord(c.typ)}; };
  style.link_text = refName;
  const std::vector<FreshConcept> fresh =
      FreshConcepts(std::move(concepts), *meta, style, clock.timestamp);
  EmitBundle(options.out, fresh, clock, kIndexHead);
  return 0;
}

}  // namespace quarn::graphql
