// The program side of an ingest run: the bundle check, the folder metadata
// read and the description sync with its report lines on standard output;
// any failure is the run's fatal message. The steps are separate so that
// each program keeps its own order of checks around them.
#ifndef QUARN_INGEST_CLI_H_
#define QUARN_INGEST_CLI_H_

#include <functional>
#include <string>
#include <vector>

#include "quarn/concept.h"
#include "quarn/description_sync.h"
#include "quarn/folder_metadata.h"

namespace quarn {

// The options of a source tool's ingest command: the source (a directory or
// a file), the existing bundle, and whether to write the bundle's
// descriptions back to the source's folder metadata.
struct SourceIngestOptions {
  std::string source;
  std::string bundle;
  bool sync = false;
};

// Ends the run with "Bundle directory not found: <bundle>" when the bundle
// path names nothing. Other failures of the look-up show up in the walk.
void RequireBundle(const std::string& bundle);

// The folder metadata of dir, or the fatal "Failed to read folder metadata: ...".
FolderMetadata ReadMetadataOrExit(const std::string& dir);

// The description sync, its report lines written to standard output; its
// error is the fatal message.
void SyncOrExit(SyncInput input, const SyncRules& rules);

// The whole ingest of a tool whose source yields concept records, after
// the source path is resolved: the bundle check, then load (which ends the
// run itself when the source does not load), then the metadata beside the
// source and the sync of the documents whose concept id the records still
// have. source_word names the source in the drift line: "Concept 'x' no
// longer present in the <source_word> (drift)."
void IngestConceptRecords(const std::string& bundle, const std::string& source_path, bool sync,
                          const std::string& source_word,
                          const std::function<std::vector<Concept>()>& load);

}  // namespace quarn

#endif  // QUARN_INGEST_CLI_H_
