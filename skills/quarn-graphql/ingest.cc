// quarn-graphql ingest: reports the bundle's concepts that the schema no
// longer has and the descriptions that differ from the metadata beside the
// schema; with -sync writes the bundle's descriptions into that metadata.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "extract.h"
#include "load.h"
#include "options.h"
#include "quarn/description_sync.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/folder_metadata.h"

namespace quarn::graphql {
namespace {

bool NotFound(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

int Ingest(const IngestOptions& options) {
  const Result<std::string> path = AbsPath(options.schema);
  if (!path) Fatal("Failed to resolve schema path: " + path.error().message);
  // Other failures of this look-up show up in the walk.
  if (NotFound(options.bundle)) Fatal("Bundle directory not found: " + options.bundle);
  const Result<Schema> schema = loadSchema(*path);
  if (!schema) Fatal("Failed to load GraphQL schema: " + schema.error().message);
  std::set<std::string> rels;
  for (const Concept& c : extractConcepts(*schema)) rels.insert(c.rel);
  const std::string metadata_dir = DirName(*path);
  Result<FolderMetadata> meta = ReadFolderMetadata(metadata_dir);
  if (!meta) Fatal("Failed to read folder metadata: " + meta.error().message);

  SyncRules rules;
  rules.key_of = [](std::string_view rel) {
    rel.remove_suffix(3);  // ".md"
    return std::string(rel);
  };
  rules.present = [&](const std::string& key) { return rels.count(key) > 0; };
  rules.absence_line = [](const std::string& key) {
    return "Concept '" + key + "' no longer present in the schema (drift).\n";
  };
  rules.subject = "Concept";

  SyncInput input{options.bundle, metadata_dir, std::move(*meta), options.sync};
  auto report = [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stdout); };
  if (Status s = SyncDescriptions(input, rules, report); !s) Fatal(s.error().message);
  return 0;
}

}  // namespace quarn::graphql
