// quarn-csv ingest: checks a bundle's table concepts against the CSV files
// (gone files, header drift, descriptions) and with -sync writes the
// bundle's descriptions into the directory's .quarn-metadata.yaml.
#include <optional>

#include "csv_reader.h"
#include "ingest_checks.h"
#include "options.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/ingest_cli.h"
#include "quarn/oom.h"
#include "quarn/text.h"

namespace quarn::csv {
namespace {

// The header of a file that parses whole; nullopt for one that does not.
std::optional<std::vector<std::string>> ParsedHeader(const std::string& path) {
  CsvReader reader;
  if (!reader.Open(path)) return std::nullopt;
  std::vector<std::string_view> fields;
  Result<bool> got = reader.Next(&fields);
  if (!got) return std::nullopt;
  // Copied into owned strings because the loop below refills fields with each later row.
  std::vector<std::string> header(fields.begin(), fields.end());
  // The remaining rows are read only to learn whether they parse; an error in the last row still
  // discards the header.
  while (*got) {
    got = reader.Next(&fields);
    if (!got) return std::nullopt;
  }
  return header;
}

}  // namespace

int Ingest(const SourceIngestOptions& options) {
  std::optional<OutOfMemoryStep> step;
  step.emplace("Failed to resolve absolute path of directory: ");
  Result<std::string> source = AbsPath(options.source);
  if (!source) Fatal("Failed to resolve absolute path of directory: " + source.error().message);
  RequireBundle(options.bundle);
  step.emplace("Failed to read folder metadata: ");
  FolderMetadata meta = ReadMetadataOrExit(*source);

  SyncRules rules;
  rules.considers = [](std::string_view rel) { return rel.starts_with("tables/"); };
  rules.key_of = [](std::string_view rel) { return csvAssetPath(rel); };
  rules.present = [&](const std::string& key) { return !IsMissing(JoinPath(*source, key)); };
  rules.absence_line = [](const std::string& key) {
    return "CSV '" + key + "' does not exist in target directory.\n";
  };
  rules.extra_check = [&](const std::string& key, const ConceptDoc& doc) -> std::string {
    std::optional<std::vector<std::string>> header = ParsedHeader(JoinPath(*source, key));
    if (!header || columnsMatch(doc.body, *header)) return "";
    return "CSV '" + key + "' header drift: file columns = [" + Join(*header, ",") + "]\n";
  };
  rules.subject = "CSV";

  step.emplace("Walking bundle failed: ");
  SyncOrExit({options.bundle, *source, std::move(meta), options.sync}, rules);
  return 0;
}

}  // namespace quarn::csv
