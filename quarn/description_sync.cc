/*
 * Compares each considered document's description with the metadata entry under its key. The
 * visitor handles one document per call and hands its outcome to the code after the walk through
 * failure and updated. With sync on, input.metadata changes in memory during the walk and is
 * written once afterwards, so a document that can't be read ends the run before that write.
 */
#include "quarn/description_sync.h"

#include <optional>

#include "quarn/fileio.h"
#include "quarn/text.h"

namespace quarn {
namespace {

std::string MismatchMessage(const std::string& subject, const std::string& key,
                            std::string_view quarn, std::string_view metadata) {
  return subject + " '" + key + "' description mismatch:\n  QUARN: " + Quote(quarn) +
         "\n  Metadata: " + Quote(metadata) + "\n";
}

}  // namespace

Status SyncDescriptions(SyncInput& input, const SyncRules& rules,
                        const std::function<void(std::string_view)>& report) {
  bool updated = false;
  // The visitor can return only a WalkAction, so a read error is kept here until the walk has
  // stopped.
  std::optional<Error> failure;
  auto visit = [&](const std::string& rel_path) -> WalkAction {
    if (rules.considers && !rules.considers(rel_path)) return WalkAction::kContinue;
    const std::string path = JoinPath(input.bundle_dir, rel_path);
    Result<ConceptDoc> doc = ReadConceptDoc(path);
    if (!doc) {
      failure = Error{"Failed to read concept doc " + path + ": " + doc.error().message};
      return WalkAction::kStop;
    }
    const std::string key = rules.key_of(rel_path);
    if (!rules.present(key)) {
      report(rules.absence_line(key));
      return WalkAction::kContinue;
    }
    if (rules.extra_check) {
      const std::string lines = rules.extra_check(key, *doc);
      if (!lines.empty()) report(lines);
    }
    const std::string_view ours = TrimSpace(doc->frontmatter.description);
    // A missing entry compares as empty text, so a document without a description then matches and
    // adds no entry.
    auto it = input.metadata.find(key);
    const std::string_view theirs =
        it == input.metadata.end() ? std::string_view() : TrimSpace(it->second);
    if (ours != theirs) {
      // theirs points into the stored entry, so the message has to be built before the assignment
      // below replaces that text.
      report(MismatchMessage(rules.subject, key, ours, theirs));
      if (input.sync) {
        input.metadata[key] = std::string(ours);
        updated = true;
      }
    }
    return WalkAction::kContinue;
  };
  if (Status s = WalkMarkdownFiles(input.bundle_dir, SkipRule::kRootIndexAndLog, visit); !s) {
    return Fail("Walking bundle failed: " + s.error().message);
  }
  if (failure) return std::unexpected(*failure);
  if (updated && input.sync) {
    if (Status s = WriteFolderMetadata(input.metadata_dir, input.metadata); !s) {
      return Fail("Failed to write folder metadata: " + s.error().message);
    }
    report("  -> Successfully updated .quarn-metadata.yaml.\n");
  }
  report("QUARN bundle ingestion / description sync finished.\n");
  return {};
}

}  // namespace quarn
