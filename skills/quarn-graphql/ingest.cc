// quarn-graphql ingest: reports the bundle's concepts that the schema no
// longer has and the descriptions that differ from the metadata beside the
// schema; with -sync writes the bundle's descriptions into that metadata.
#include <string>
#include <vector>

#include "extract.h"
#include "load.h"
#include "options.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/ingest_cli.h"

namespace quarn::graphql {

int Ingest(const SourceIngestOptions& options) {
  const Result<std::string> path = AbsPath(options.source);
  if (!path) Fatal("Failed to resolve schema path: " + path.error().message);
  IngestConceptRecords(options.bundle, *path, options.sync, "schema", [&] {
    const Result<Schema> schema = loadSchema(*path);
    if (!schema) Fatal("Failed to load GraphQL schema: " + schema.error().message);
    return extractConcepts(*schema);
  });
  return 0;
}

}  // namespace quarn::graphql
