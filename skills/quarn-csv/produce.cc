// quarn-csv produce: one table concept per CSV file of the source tree,
// then the bundle's index.md.
#include <algorithm>
#include <optional>

#include "column_types.h"
#include "options.h"
#include "quarn/concept_path.h"
#include "quarn/emission.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/folder_metadata.h"
#include "quarn/ignore.h"
#include "quarn/oom.h"
#include "quarn/produce_cli.h"
#include "quarn/profile.h"
#include "quarn/sections.h"
#include "quarn/text.h"
#include "scan_ahead.h"

namespace quarn::csv {
namespace {

// Tests from the last dot with case ignored, so "a.b.CSV" passes and a name without a dot fails.
bool HasCsvExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && ToLowerAscii(name.substr(dot)) == ".csv";
}

// Relative paths of the CSV files under the source directory, sorted.
std::vector<std::string> CollectCsvFiles(const std::string& source, const IgnoreMatcher& ignore) {
  std::vector<std::string> files;
  auto visit = [&](const WalkEntry& entry) {
    if (entry.rel_path.empty()) return WalkAction::kContinue;
    if (ignore.Matches(entry.rel_path)) {
      // Skipping an ignored directory prunes its whole subtree, while an ignored file is merely
      // passed over.
      return entry.is_dir ? WalkAction::kSkipDir : WalkAction::kContinue;
    }
    // The is_dir test keeps out a directory that is itself named like "old.csv".
    if (!entry.is_dir && HasCsvExtension(BaseName(entry.rel_path))) files.push_back(entry.rel_path);
    return WalkAction::kContinue;
  };
  if (Status s = WalkTree(source, visit); !s) {
    Fatal("Directory traversal failed: " + s.error().message);
  }
  // Sorting fixes the order of concepts, messages and index lines, whatever order the walk visits
  // entries in.
  std::sort(files.begin(), files.end());
  return files;
}

std::string csvConceptPath(std::string_view rel) {
  if (rel.ends_with(".csv")) rel.remove_suffix(4);
  // The ".md" goes on after FitConceptId, so fitting the id cannot cut into the suffix.
  return FitConceptId("tables/" + std::string(rel)) + ".md";
}

// Cuts the last path component at its last dot: "sales/2024.q1.csv" gives "2024.q1". Files in
// different directories can therefore share a title.
std::string TitleOf(std::string_view rel) {
  std::string base = BaseName(rel);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

std::string BuildBody(const TableScan& scan, const ProduceOptions& options) {
  std::string body = renderColumns(scan.header, scan.types);
  if (options.profile && !scan.header.empty()) {
    body = UpsertSection(body, "Data Profile", scan.profile_section);
  }
  // A table without data rows gets no Sample section even when samples were requested.
  if (options.sample > 0 && scan.rows > 0) {
    body = UpsertSection(body, "Sample", RenderSampleSection(scan.header, scan.sample));
  }
  return body;
}

// The concept of one file; description and index text come from the
// folder metadata when it has an entry for the file.
FreshConcept TableConcept(const std::string& rel, const std::string& path,
                          const FolderMetadata& meta, const TableScan& scan,
                          const ProduceOptions& options, const RunClock& clock) {
  auto entry = meta.find(rel);
  // A missing entry and an empty description are treated alike: for "sales.csv" both give "CSV
  // file sales" in the document and plain "CSV file" in the index.
  const std::string known = entry == meta.end() ? "" : entry->second;
  FreshConcept c;
  c.path = csvConceptPath(rel);
  c.title = TitleOf(rel);
  c.message_key = rel;
  c.doc = MakeFreshDoc("CSV File", c.title, known.empty() ? "CSV file " + c.title : known,
                       "file://" + path, {"csv", "table"}, clock.timestamp,
                       BuildBody(scan, options));
  c.index_line = "- [" + rel + "](" + c.path + ") - " + (known.empty() ? "CSV file" : known) + "\n";
  return c;
}

}  // namespace

int Produce(const ProduceOptions& options) {
  // Names the stage in progress, with the same text as the Fatal call beside it. Each emplace
  // destroys the previous step before making the next, so this variable holds one at a time.
  std::optional<OutOfMemoryStep> step;
  step.emplace("Failed to resolve absolute path of directory: ");
  Result<std::string> source = AbsPath(options.dir);
  if (!source) Fatal("Failed to resolve absolute path of directory: " + source.error().message);
  step.emplace("Failed to initialize ignore matcher: ");
  Result<IgnoreMatcher> ignore = NewIgnoreMatcher(*source);
  if (!ignore) Fatal("Failed to initialize ignore matcher: " + ignore.error().message);
  step.emplace("Failed to read folder metadata: ");
  Result<FolderMetadata> meta = ReadFolderMetadata(*source);
  if (!meta) Fatal("Failed to read folder metadata: " + meta.error().message);
  step.emplace("Directory traversal failed: ");
  const std::vector<std::string> files = CollectCsvFiles(*source, *ignore);
  // Read once, so every concept of the run carries the same timestamp.
  const RunClock clock = RunClock::Now();

  std::vector<std::string> paths;
  for (const std::string& rel : files) paths.push_back(JoinPath(*source, rel));
  // Worker threads start scanning here. The scanner gets its own copy of paths, which the loop
  // still needs; paths[i] and files[i] name the same file.
  ScanAhead scans(paths, ScanOptions{.profile = options.profile, .sample = options.sample});
  std::vector<FreshConcept> index;
  ReportedRun run(options.out, clock);
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& rel = files[i];
    FreshConcept c;
    {
      OutOfMemoryStep step("Failed to read CSV " + rel + ": ");
      // Take must be called with rising i, as it moves the window that lets workers start further
      // files.
      Result<TableScan> scan = scans.Take(i);
      // Errors surface in file order: if the third file fails while scanned ahead, the first two
      // are still emitted before this stops the run.
      if (!scan) Fatal("Failed to read CSV " + rel + ": " + scan.error().message);
      c = TableConcept(rel, paths[i], *meta, *scan, options, clock);
    }  // the scan goes before the concept is written
    {
      OutOfMemoryStep step("Failed to write concept doc for " + rel + ": ");
      run.Emit(c);
    }
    c.doc = {};  // the index needs only the line
    // Appended after a successful Emit, so the index follows the sorted file order.
    index.push_back(std::move(c));
  }
  step.emplace("Failed to write index.md: ");
  // Runs after the loop because it needs every index line. With no CSV files the loop is skipped
  // and index is empty here. The heading uses the resolved directory's name, not options.dir as
  // typed.
  run.Finish("# CSV Catalog: " + BaseName(*source) +
                 "\n\nThis QUARN bundle documents a directory of CSV files.\n\n## Files\n\n",
             index);
  return 0;
}

}  // namespace quarn::csv
