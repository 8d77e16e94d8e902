// quarn-openapi ingest: reports bundle documents whose concept the spec no
// longer yields and descriptions that differ from the .quarn-metadata.yaml
// beside the spec; with -sync writes the bundle's descriptions into it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "extract.h"
#include "options.h"
#include "quarn/description_sync.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/folder_metadata.h"
#include "spec_loader.h"

namespace quarn::openapi {

namespace {

bool NotFound(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

int Ingest(const IngestOptions& options) {
  auto spec = AbsPath(options.spec);
  if (!spec) Fatal("Failed to resolve spec path: " + spec.error().message);
  if (NotFound(options.bundle)) Fatal("Bundle directory not found: " + options.bundle);
  auto doc = loadSpec(*spec);
  if (!doc) Fatal("Failed to load spec: " + doc.error().message);
  std::set<std::string> rels;
  for (Concept& c : extractConcepts(*doc)) rels.insert(std::move(c.rel));
  const std::string meta_dir = DirName(*spec);
  auto meta = ReadFolderMetadata(meta_dir);
  if (!meta) Fatal("Failed to read folder metadata: " + meta.error().message);

  SyncRules rules;
  rules.key_of = [](std::string_view rel) {
    return std::string(rel.substr(0, rel.size() - std::string_view(".md").size()));
  };
  rules.present = [&](const std::string& key) { return rels.count(key) > 0; };
  rules.absence_line = [](const std::string& key) {
    return "Concept '" + key + "' no longer present in the spec (drift).\n";
  };
  rules.subject = "Concept";

  SyncInput input{options.bundle, meta_dir, std::move(*meta), options.sync};
  auto report = [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stdout); };
  if (Status s = SyncDescriptions(input, rules, report); !s) Fatal(s.error().message);
  return 0;
}

}  // namespace quarn::openapi
