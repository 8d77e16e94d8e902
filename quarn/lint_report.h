// The result of a bundle scan: enrichment counts, link problems and
// conformance findings, with its two printed forms (a short text for people,
// indented JSON for agents and CI tooling).
#ifndef QUARN_LINT_REPORT_H_
#define QUARN_LINT_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// One conformance problem of one file. The rule ids are those of the bundle
// scan ("concept-unparseable", "root-index-extra-keys", ...).
struct Finding {
  std::string rule;
  std::string path;    // relative to the bundle, with its ".md"
  std::string detail;  // human-readable message
  bool operator==(const Finding&) const = default;
};

struct LintReport {
  int64_t total_concepts = 0;
  int64_t placeholders = 0;
  int64_t enriched_concepts = 0;
  double enriched_pct = 0;          // one decimal; 0 without concepts
  int64_t columns_total = 0;
  int64_t columns_commented = 0;
  double columns_commented_pct = 0;  // one decimal; 0 without columns
  std::vector<std::string> broken_links;  // "source -> target", sorted
  std::vector<std::string> missing_type;  // sorted concept ids
  std::vector<std::string> orphans;       // sorted concept ids
  std::vector<std::string> enrich_first;  // placeholders, most-linked first
  std::vector<Finding> conformance;       // sorted by path, then rule
  bool operator==(const LintReport&) const = default;
};

// The human-readable summary, one LF-terminated line per item.
std::string TextReport(const LintReport& report);

// The JSON form: indented by two spaces, keys in field order, empty lists as
// null, one final LF.
std::string JsonReport(const LintReport& report);

}  // namespace quarn

#endif  // QUARN_LINT_REPORT_H_
