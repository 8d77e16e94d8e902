// quarn-mongodb ingest: reports the collection concepts of a bundle whose
// collection the database lacks and, with sync, creates them empty.
#include <set>
#include <string>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/concept_path.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/ingest_cli.h"
#include "session.h"

namespace quarn::mongodb {

int Ingest(const IngestOptions& options) {
  RequireBundle(options.bundle);

  Session session(options.uri, options.db);
  const std::vector<std::string>& listed = session.collections();
  // Fixed for the run: collections created below are not added. A name
  // too long for a file name has its document under the shortened name
  // that produce gave it.
  std::set<std::string> existing(listed.begin(), listed.end());
  for (const std::string& name : listed) existing.insert(FitSegment(name, true));

  auto visit = [&](const std::string& rel_path) {
    if (!rel_path.starts_with("collections/")) return WalkAction::kContinue;
    const std::string name(ConceptIdOf(BaseName(rel_path)));
    if (existing.contains(name)) return WalkAction::kContinue;
    WriteStdout("Collection '" + name + "' is in the bundle but not in the database.\n");
    if (options.sync) {
      auto created = CreateCollection(session.client(), session.deadline(), options.db, name);
      if (!created) Fatal("Failed to create collection " + name + ": " + created.error().message);
      WriteStdout("  -> Created collection '" + name + "'.\n");
    }
    return WalkAction::kContinue;
  };
  auto walked = WalkMarkdownFiles(options.bundle, SkipRule::kRootIndexAndLog, visit);
  if (!walked) Fatal("Walking bundle failed: " + walked.error().message);

  WriteStdout("QUARN bundle ingestion finished.\n");
  session.client().disconnect();
  return 0;
}

}  // namespace quarn::mongodb
