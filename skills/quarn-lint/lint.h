// The CI gate of the lint command: which conditions of a scan report fail
// the run.
#ifndef QUARN_LINT_LINT_H_
#define QUARN_LINT_LINT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/lint_report.h"

namespace quarn::lint {

struct GateOptions {
  double min_pct = 0;       // minimum enriched percentage; 0 or less: no gate
  int64_t max_broken = 0;   // broken cross-links tolerated
  bool require_types = true;
  bool strict = false;      // orphans fail too
};

// One text per failed condition, in the fixed order structural findings,
// missing types, broken links, enrichment, orphans; empty when the gate
// passes.
std::vector<std::string> GateFailures(const LintReport& report, const GateOptions& gate);

}  // namespace quarn::lint

#endif  // QUARN_LINT_LINT_H_
