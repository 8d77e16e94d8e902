// A concept document: the YAML frontmatter record and the Markdown body,
// read from and written to the exact text layout of the bundle format.
#ifndef QUARN_CONCEPT_DOC_H_
#define QUARN_CONCEPT_DOC_H_

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "quarn/status.h"

namespace quarn {

struct GeneratedInfo {
  std::string by;  // always written, also when empty
  std::string at;
  bool operator==(const GeneratedInfo&) const = default;
};

struct VerifiedEntry {
  std::string by;  // "human:" prefix marks a human reviewer; always written
  std::string at;
  bool operator==(const VerifiedEntry&) const = default;
};

struct SourceEntry {
  std::string id;
  std::string resource;  // always written
  std::string title;
  std::string author;
  int64_t usage_count = 0;
  std::string last_modified;
  bool operator==(const SourceEntry&) const = default;
};

struct UsageWindow {
  std::string from;
  std::string to;
  bool operator==(const UsageWindow&) const = default;
};

struct ParameterEntry {
  std::string name;  // always written
  std::string type;  // always written
  bool required = false;
  bool operator==(const ParameterEntry&) const = default;
};

struct ExecutorInfo {
  std::string resource;
  std::vector<std::string> receipt;
  bool operator==(const ExecutorInfo&) const = default;
};

struct AttesterInfo {
  std::string resource;
  bool operator==(const AttesterInfo&) const = default;
};

// The twenty header fields, in the order the writer emits them.
struct Frontmatter {
  std::string type;
  std::string title;
  std::string description;
  std::string resource;
  std::vector<std::string> tags;
  std::optional<GeneratedInfo> generated;
  std::vector<VerifiedEntry> verified;
  std::vector<SourceEntry> sources;
  std::optional<UsageWindow> usage_window;
  std::string status;
  std::string stale_after;
  std::string runtime;
  std::vector<ParameterEntry> parameters;
  std::string computation;
  std::optional<ExecutorInfo> executor;
  std::optional<AttesterInfo> attester;
  std::string timestamp;
  std::string content_hash;
  std::string enriched_against;
  std::string quarn_version;
  bool operator==(const Frontmatter&) const = default;
};

struct ConceptDoc {
  Frontmatter frontmatter;
  std::string body;  // everything after the closing boundary, byte for byte
  bool operator==(const ConceptDoc&) const = default;
};

// "unverified", "machine-confirmed" or "human-reviewed".
std::string GetTrustTier(const Frontmatter& fm);

// True when stale_after is a valid YYYY-MM-DD date and the local calendar
// date of now (in the process's time zone) is on or after it.
bool IsStale(const Frontmatter& fm, std::time_t now);

// generated.at when present and non-empty, else timestamp.
std::string GetEffectiveTimestamp(const Frontmatter& fm);

// Splits a document's text at its two boundaries and decodes the header.
Result<ConceptDoc> ParseConceptDoc(std::string_view text);
Result<ConceptDoc> ReadConceptDoc(const std::string& path);

// The exact text of a document: "---\n", the header YAML, "---\n", body.
Result<std::string> RenderConceptDoc(const ConceptDoc& doc);
// The same for a header and a body held apart.
Result<std::string> RenderConceptDoc(const Frontmatter& fm, std::string_view body);
// Writes RenderConceptDoc's text, replacing the file whole.
Status WriteConceptDoc(const std::string& path, const ConceptDoc& doc);

// The YAML text of a header alone ("{}\n" when every field is empty); the
// root index.md uses the same layout.
Result<std::string> EncodeFrontmatter(const Frontmatter& fm);

}  // namespace quarn

#endif  // QUARN_CONCEPT_DOC_H_
