// quarn-openapi produce: one concept document per component schema and per
// operation, each with its Relationships section, then the root index.md.
#include <string>
#include <utility>
#include <vector>

#include "extract.h"
#include "options.h"
#include "produce_concepts.h"
#include "quarn/emission.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/folder_metadata.h"
#include "quarn/produce_cli.h"
#include "spec_loader.h"

namespace quarn::openapi {

int Produce(const SourceProduceOptions& options) {
  auto spec = AbsPath(options.source);
  if (!spec) Fatal("Failed to resolve spec path: " + spec.error().message);
  auto doc = loadSpec(*spec);
  if (!doc) Fatal("Failed to load spec: " + doc.error().message);
  auto meta = ReadFolderMetadata(DirName(*spec));
  if (!meta) Fatal("Failed to read folder metadata: " + meta.error().message);
  std::vector<Concept> concepts = extractConcepts(*doc);
  const RunClock clock = RunClock::Now();
  const std::vector<FreshConcept> fresh =
      FreshApiConcepts(std::move(concepts), *meta, BaseName(*spec), clock.timestamp);
  EmitBundle(options.out, fresh, clock, IndexHead(*doc));
  return 0;
}

}  // namespace quarn::openapi
