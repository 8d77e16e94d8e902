// The emission step every producer runs per concept (merge with the
// document on disk, write only on a structural change, log it) and the
// index step that rewrites the bundle's root index.md.
#ifndef QUARN_EMISSION_H_
#define QUARN_EMISSION_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quarn/change_log.h"
#include "quarn/concept_doc.h"
#include "quarn/fileio.h"
#include "quarn/status.h"

namespace quarn {

// Fixed once per produce run, timestamp first.
struct RunClock {
  std::string timestamp;  // RFC 3339, whole seconds, zone offset or "Z"
  std::string date;       // YYYY-MM-DD
  static RunClock Now();
};

struct FreshConcept {
  std::string path;         // inside the bundle, "/"-separated, ends ".md"
  std::string title;
  ConceptDoc doc;           // freshly generated document
  std::string message_key;  // names the concept in a write-error message
  std::string index_line;   // its whole entry line in index.md, with LF
};

// The fresh document of a producer: exactly these six header fields.
ConceptDoc MakeFreshDoc(std::string type, std::string title, std::string description,
                        std::string resource, std::vector<std::string> tags,
                        std::string timestamp, std::string body);

struct EmitResult {
  bool written = false;  // false: unchanged, left alone
  std::string target;    // output directory joined with the concept path
};

// What one produce run carries from concept to concept: the output
// directory, its clock, the change log entries so far, and the concept
// directories known to exist. A directory the run made itself holds only
// the files the run wrote, so no old document is looked for there.
struct EmissionRun {
  std::string out_dir;
  RunClock clock;
  RunLog log;
  std::unordered_map<std::string, bool> dirs;  // directory -> made by this run
  std::unordered_set<std::string> written_in_new_dirs;
  // The directory made by this run that the last new file went into, kept
  // open: concepts come grouped by directory.
  std::string open_dir;
  DirHandle open_dir_handle;
};

EmissionRun NewEmissionRun(std::string out_dir, RunClock clock);

// One concept. The log entry is kept in run.log; WriteEmissionLog writes
// it out. An error carries the complete fatal message of the step
// ("Failed to write concept doc for orders.csv: ...").
Result<EmitResult> EmitConcept(EmissionRun& run, const FreshConcept& concept_);

// Writes the run's log.md when the run has logged anything; the error
// carries the fatal message ("Failed to append log entry: ...").
Status WriteEmissionLog(const EmissionRun& run);

// A run of one concept: EmitConcept, then WriteEmissionLog.
Result<EmitResult> EmitConcept(const std::string& out_dir, const FreshConcept& concept_,
                               const RunClock& clock);

// Writes out_dir/index.md: the header holding only quarn_version "0.1",
// then head (heading, introduction and section heading lines) and every
// concept's index line in order. The error carries the fatal message.
Status WriteBundleIndex(const std::string& out_dir, std::string_view head,
                        const std::vector<FreshConcept>& concepts);

}  // namespace quarn

#endif  // QUARN_EMISSION_H_
