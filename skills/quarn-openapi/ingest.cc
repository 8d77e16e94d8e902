// quarn-openapi ingest: reports bundle documents whose concept the spec no
// longer yields and descriptions that differ from the .quarn-metadata.yaml
// beside the spec; with -sync writes the bundle's descriptions into it.
#include <string>
#include <vector>

#include "extract.h"
#include "options.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/ingest_cli.h"
#include "spec_loader.h"

namespace quarn::openapi {

int Ingest(const SourceIngestOptions& options) {
  auto spec = AbsPath(options.source);
  if (!spec) Fatal("Failed to resolve spec path: " + spec.error().message);
  IngestConceptRecords(options.bundle, *spec, options.sync, "spec", [&] {
    auto doc = loadSpec(*spec);
    if (!doc) Fatal("Failed to load spec: " + doc.error().message);
    return extractConcepts(*doc);
  });
  return 0;
}

}  // namespace quarn::openapi
