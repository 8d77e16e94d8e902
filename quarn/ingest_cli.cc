/*
 * Chains the steps of an ingest run, each of which ends the program through Fatal on failure, so
 * later steps can rely on earlier results.
 */
#include "quarn/ingest_cli.h"

#include <set>
#include <utility>

#include "quarn/cli.h"
#include "quarn/concept_path.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"

namespace quarn {

void RequireBundle(const std::string& bundle) {
  if (IsMissing(bundle)) Fatal("Bundle directory not found: " + bundle);
}

FolderMetadata ReadMetadataOrExit(const std::string& dir) {
  Result<FolderMetadata> meta = ReadFolderMetadata(dir);
  if (!meta) Fatal("Failed to read folder metadata: " + meta.error().message);
  // The move is explicit because *meta is not a local variable and would otherwise be copied.
  return std::move(*meta);
}

void SyncOrExit(SyncInput input, const SyncRules& rules) {
  auto report = [](std::string_view line) { WriteStdout(line); };
  if (Status s = SyncDescriptions(input, rules, report); !s) Fatal(s.error().message);
}

void IngestConceptRecords(const std::string& bundle, const std::string& source_path, bool sync,
                          const std::string& source_word,
                          const std::function<std::vector<Concept>()>& load) {
  RequireBundle(bundle);
  std::set<std::string> rels;
  // Only the ids are kept; the set answers the presence checks below.
  for (Concept& c : load()) rels.insert(std::move(c.rel));
  const std::string metadata_dir = DirName(source_path);
  FolderMetadata meta = ReadMetadataOrExit(metadata_dir);

  SyncRules rules;
  rules.key_of = [](std::string_view rel) { return std::string(ConceptIdOf(rel)); };
  // This and the next callback refer to locals of this function, so the rules must not outlive the
  // call. SyncOrExit uses them before it returns.
  rules.present = [&](const std::string& key) { return rels.count(key) > 0; };
  rules.absence_line = [&](const std::string& key) {
    return "Concept '" + key + "' no longer present in the " + source_word + " (drift).\n";
  };
  rules.subject = "Concept";
  SyncOrExit({bundle, metadata_dir, std::move(meta), sync}, rules);
}

}  // namespace quarn
