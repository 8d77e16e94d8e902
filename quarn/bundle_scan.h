// The bundle scan: walks a bundle once and fills a LintReport with the
// enrichment counts, the cross-link problems and the conformance findings
// of its concept documents and index.md files. The link rules are exposed
// so that every reader of a bundle resolves links the same way.
#ifndef QUARN_BUNDLE_SCAN_H_
#define QUARN_BUNDLE_SCAN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/lint_report.h"
#include "quarn/status.h"

namespace quarn {

// One Markdown link "[text](target)"; image links match by their bracket
// part. Views point into the searched text.
struct MarkdownLink {
  std::string_view text;
  std::string_view target;
};

// Every link in text, left to right and non-overlapping.
std::vector<MarkdownLink> FindMarkdownLinks(std::string_view text);

// The concept id that a link target names from the concept src_id, or ""
// when the target is no concept link (an external URL, mailto:, an anchor
// alone, a file that is not ".md"). Anchors and queries are dropped, a
// leading "/" is the bundle root, and the path is cleaned lexically; a ".."
// that climbs out of the bundle stays in the result. Not percent-decoded.
std::string ResolveBundleLink(std::string_view src_id, std::string_view target);

// Rows of the body's "Columns" table and how many of them carry a non-empty
// comment or description cell; both 0 when the table has no such column.
struct ColumnStats {
  int64_t total = 0;
  int64_t commented = 0;
};
ColumnStats CommentStats(std::string_view body);

// The trimmed cells of a pipe-table row (outer pipes removed).
std::vector<std::string_view> SplitTableCells(std::string_view row);
// Every cell is a divider cell such as "---", ":--", "--:" or ":-:".
bool IsDividerRow(std::string_view row);

// (f * 10 + 0.5) truncated, divided by 10: the one-decimal rounding of the
// report's percentages.
double Round1(double f);

struct ScanOptions {
  // Files are read and parsed on this many threads; 0 means one per core.
  // The report does not depend on it.
  int threads = 0;
};

// Scans the bundle directory. Only a failing walk (a missing or unreadable
// directory) is an error; every problem of a file becomes part of the
// report. A bundle path that is a symbolic link is not descended into.
Result<LintReport> ScanBundle(const std::string& dir, const ScanOptions& options = {});

}  // namespace quarn

#endif  // QUARN_BUNDLE_SCAN_H_
