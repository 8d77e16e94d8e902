// The walk-and-compare step of the ingest commands: for each concept
// document of a bundle, report a source item that is gone, run the tool's
// own extra check, and report (and with sync, record) a description that
// differs from the source's folder metadata; the metadata is written back
// once at the end.
#ifndef QUARN_DESCRIPTION_SYNC_H_
#define QUARN_DESCRIPTION_SYNC_H_

#include <functional>
#include <string>
#include <string_view>

#include "quarn/concept_doc.h"
#include "quarn/folder_metadata.h"
#include "quarn/status.h"

namespace quarn {

// What differs between the tools that run the procedure.
struct SyncRules {
  // Whether a bundle-relative .md path (other than the root index.md and
  // log.md) is one of the tool's concept documents; null considers all.
  std::function<bool(std::string_view rel_path)> considers;
  // The metadata key of a considered document.
  std::function<std::string(std::string_view rel_path)> key_of;
  // Whether the source still has the item of a key.
  std::function<bool(const std::string& key)> present;
  // The whole line reported for a key whose item is gone, with LF.
  std::function<std::string(const std::string& key)> absence_line;
  // Runs after the presence test; returns lines to report ("" for none).
  std::function<std::string(const std::string& key, const ConceptDoc& doc)> extra_check;
  // Opens the mismatch message: "<subject> '<key>' description mismatch:".
  std::string subject;
};

struct SyncInput {
  std::string bundle_dir;    // as typed
  std::string metadata_dir;  // where .quarn-metadata.yaml is written back
  FolderMetadata metadata;
  bool sync = false;
};

// Hands every report line to report, in order, ending with the closing
// line. An error carries the complete fatal message ("Walking bundle
// failed: ...", "Failed to read concept doc ...", "Failed to write folder
// metadata: ..."); lines reported before it stand.
Status SyncDescriptions(SyncInput& input, const SyncRules& rules,
                        const std::function<void(std::string_view)>& report);

}  // namespace quarn

#endif  // QUARN_DESCRIPTION_SYNC_H_
