/*
 * Turns freshly generated concept documents into files of a bundle and keeps a change log of what
 * was written. An EmissionRun is passed from one EmitConcept call to the next and remembers which
 * directories it made, what it wrote there and the pending log entries. That memory selects the
 * path taken: in a directory the run made, a new file is written directly, while elsewhere the
 * document on disk is read and merged first. Log entries reach the disk only through
 * WriteEmissionLog, which has to follow the last concept; the overload without a run does both
 * steps for one concept.
 */
#include "quarn/emission.h"

#include <cstdio>
#include <ctime>

#include "quarn/fileio.h"
#include "quarn/merge.h"

namespace quarn {
namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

std::string ZoneSuffix(const std::tm& tm) {
  long off = tm.tm_gmtoff;
  if (off == 0) return "Z";
  const char sign = off < 0 ? '-' : '+';
  // The sign is taken off first, since division would otherwise leave a minus on both parts. An
  // offset of -12600 seconds gives 3 hours and 210 % 60 = 30 minutes, so "-03:30".
  if (off < 0) off = -off;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 3600, (off / 60) % 60);
  return buf;
}

// A concept path comes from source names (files, collections, schema
// names): it must stay inside the bundle.
bool EscapesBundle(std::string_view concept_path) {
  if (concept_path.starts_with('/')) return true;
  // Cleaning resolves the inner ".." segments: "tables/../../orders.md" becomes "../orders.md" and
  // is refused, "tables/../orders.md" becomes "orders.md" and passes. A name that merely starts
  // with two dots, such as "..a.md", passes as well.
  const std::string clean = CleanPath(concept_path);
  return clean == ".." || clean.starts_with("../");
}

// A fresh document in a directory the run made, where no document can be
// found: the merge would give the fresh document with its structural hash,
// which is written here without copying the body first. The write goes
// through the run's open handle of the directory.
Status WriteNewDoc(EmissionRun& run, const std::string& dir, const std::string& path,
                   const ConceptDoc& fresh) {
  Frontmatter header = fresh.frontmatter;
  header.content_hash = ConceptStructuralHash(fresh);
  Result<std::string> text = RenderConceptDoc(header, fresh.body);
  if (!text) return std::unexpected(text.error());
  if (run.open_dir != dir || !run.open_dir_handle.valid()) {
    // Emptied before the new directory is opened: if that open fails, a handle left over from the
    // previous directory would send this file there.
    run.open_dir_handle = DirHandle();
    run.open_dir = dir;
    // Without a handle the file is written by its path.
    if (Result<DirHandle> h = DirHandle::Open(dir)) run.open_dir_handle = std::move(*h);
  }
  // The base name is resolved against the handle; the full path serves error messages and the
  // write without a handle.
  return WriteNewFileAtomicIn(run.open_dir_handle, BaseName(path), path, *text);
}

}  // namespace

RunClock RunClock::Now() {
  RunClock clock;
  std::tm tm = LocalNow();
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  // The zone is added by hand because strftime's %z has no colon.
  clock.timestamp = std::string(buf) + ZoneSuffix(tm);
  tm = LocalNow();
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  clock.date = buf;
  return clock;
}

ConceptDoc MakeFreshDoc(std::string type, std::string title, std::string description,
                        std::string resource, std::vector<std::string> tags,
                        std::string timestamp, std::string body) {
  ConceptDoc doc;
  doc.frontmatter.type = std::move(type);
  doc.frontmatter.title = std::move(title);
  doc.frontmatter.description = std::move(description);
  doc.frontmatter.resource = std::move(resource);
  doc.frontmatter.tags = std::move(tags);
  doc.frontmatter.timestamp = std::move(timestamp);
  doc.body = std::move(body);
  return doc;
}

EmissionRun NewEmissionRun(std::string out_dir, RunClock clock) {
  EmissionRun run;
  // The log is set up first, while out_dir and clock still hold their values; both are moved from
  // below.
  run.log = NewRunLog(out_dir, clock.date);
  run.out_dir = std::move(out_dir);
  run.clock = std::move(clock);
  return run;
}

Result<EmitResult> EmitConcept(EmissionRun& run, const FreshConcept& concept_) {
  // Checked before anything is created, so a refused path leaves no directory behind.
  if (EscapesBundle(concept_.path)) {
    return Fail("Refusing to write concept outside the output directory: " + concept_.path);
  }
  EmitResult result;
  // JoinPath also cleans the path, so different spellings of one file share one target and one
  // entry in run.dirs.
  result.target = JoinPath(run.out_dir, concept_.path);
  // Concepts share a few directories; each is made (or found) once a run.
  std::string dir = DirName(result.target);
  auto known = run.dirs.find(dir);
  if (known == run.dirs.end()) {
    // Parents that MakeDirs creates on the way are not recorded. A later concept directly in such
    // a parent finds it existing and takes the merge path, which costs a read but gives up
    // nothing.
    const bool made = !IsDirectory(dir);
    if (made) {
      if (Status s = MakeDirs(dir); !s) {
        return Fail("Failed to create concept subdirectories: " + s.error().message);
      }
    }
    // dir is moved into the map here; from now on known->first is the directory's name.
    known = run.dirs.emplace(std::move(dir), made).first;
  }
  // The second test catches a path emitted twice in one run: the first document must be merged
  // with, even in a directory the run made.
  const bool may_exist = !known->second || run.written_in_new_dirs.contains(result.target);
  std::optional<ConceptDoc> existing;
  Status written;
  if (may_exist) {
    // A failed read leaves existing empty, so a missing document and an unreadable one are both
    // handled as a creation.
    if (Result<ConceptDoc> read = ReadConceptDoc(result.target)) existing = std::move(*read);
    MergeResult merged = MergeConcept(existing, concept_.doc);
    // Nothing is written or logged, but the target is still filled in for the caller.
    if (!merged.changed) return result;
    written = WriteConceptDoc(result.target, merged.doc);
  } else {
    written = WriteNewDoc(run, known->first, result.target, concept_.doc);
  }
  if (Status s = std::move(written); !s) {
    return Fail("Failed to write concept doc for " + concept_.message_key + ": " +
                s.error().message);
  }
  if (known->second) run.written_in_new_dirs.insert(result.target);
  const bool update = existing.has_value();
  const std::string message = std::string(update ? "Structure changed for" : "Established") +
                              " [" + concept_.title + "](/" + concept_.path + ").";
  // Logged only once the file is written, so a failure here leaves the new document in place.
  if (Status s = AddRunLogEntry(run.log, update ? "Update" : "Creation", message); !s) {
    return Fail("Failed to append log entry: " + s.error().message);
  }
  result.written = true;
  return result;
}

Status WriteEmissionLog(const EmissionRun& run) {
  if (Status s = WriteRunLog(run.log); !s) {
    return Fail("Failed to append log entry: " + s.error().message);
  }
  return {};
}

Result<EmitResult> EmitConcept(const std::string& out_dir, const FreshConcept& concept_,
                               const RunClock& clock) {
  EmissionRun run = NewEmissionRun(out_dir, clock);
  Result<EmitResult> result = EmitConcept(run, concept_);
  if (!result) return result;
  // The document is already on disk at this point; a log failure still turns the whole call into
  // an error.
  if (Status s = WriteEmissionLog(run); !s) return std::unexpected(s.error());
  return result;
}

Status WriteBundleIndex(const std::string& out_dir, std::string_view head,
                        const std::vector<FreshConcept>& concepts) {
  ConceptDoc index;
  index.frontmatter.quarn_version = "0.1";
  index.body = std::string(head);
  // The lines are joined as they are, so each must bring its own line feed. The index is not
  // merged with an older one, and out_dir must already exist.
  for (const FreshConcept& c : concepts) index.body += c.index_line;
  if (Status s = WriteConceptDoc(JoinPath(out_dir, "index.md"), index); !s) {
    return Fail("Failed to write index.md: " + s.error().message);
  }
  return {};
}

}  // namespace quarn
