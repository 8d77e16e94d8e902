// The lint command: scan the bundle, print the report, apply the gate.
#include "lint.h"

#include <string_view>

#include "options.h"
#include "quarn/bundle_scan.h"
#include "quarn/cli.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/text.h"

namespace quarn::lint {

// Conditions are tested independently, so one run can report several failures at once. Structural
// findings fail the gate under every option, while the other four conditions depend on the fields
// of the gate.
std::vector<std::string> GateFailures(const LintReport& report, const GateOptions& gate) {
  int64_t type_issues = 0;
  int64_t structural = 0;
  for (const Finding& f : report.conformance) {
    // Missing types are counted apart because require_types can waive them; a finding under any
    // other rule name counts as structural.
    if (f.rule == "concept-missing-type") {
      ++type_issues;
    } else {
      ++structural;
    }
  }
  std::vector<std::string> failures;
  if (structural > 0) {
    failures.push_back(std::to_string(structural) + " spec-conformance violation(s)");
  }
  if (gate.require_types && type_issues > 0) {
    failures.push_back(std::to_string(type_issues) + " concept(s) missing a type");
  }
  const auto broken = static_cast<int64_t>(report.broken_links.size());
  // The limit itself passes: with max_broken 2, two broken links are tolerated and a third fails.
  if (broken > gate.max_broken) {
    failures.push_back(std::to_string(broken) + " broken cross-link(s) (max " +
                       std::to_string(gate.max_broken) + ")");
  }
  // The comparison uses the unformatted percentages; the one-decimal form is only for the message.
  if (gate.min_pct > 0 && report.enriched_pct < gate.min_pct) {
    failures.push_back(FormatOneDecimal(report.enriched_pct) + "% enriched < " +
                       FormatOneDecimal(gate.min_pct) + "% required");
  }
  if (gate.strict && !report.orphans.empty()) {
    failures.push_back(std::to_string(report.orphans.size()) +
                       " orphan concept(s) with no cross-links");
  }
  return failures;
}

int Lint(const LintOptions& options) {
  Result<LintReport> report = ScanBundle(options.bundle);
  if (!report) Fatal("Failed to scan bundle: " + report.error().message);
  // The report is written before the gate is applied, so a failing run still shows its findings.
  if (options.json) {
    if (const int err = WriteStdoutFlushed(JsonReport(*report)); err != 0) {
      Fatal("Failed to encode report: " + SysError("write", "/dev/stdout", err).message);
    }
  } else {
    WriteStdoutFlushed(TextReport(*report));
  }
  // The initialiser is positional and must follow the field order of GateOptions; swapping the two
  // trailing bools would still compile.
  const std::vector<std::string> failures = GateFailures(
      *report, {options.min, options.max_broken_links, options.require_types, options.strict});
  if (failures.empty()) return 0;
  std::string err = "lint failed:\n";
  for (const std::string& f : failures) err += "  - " + f + "\n";
  WriteStderr(err);
  return 1;
}

}  // namespace quarn::lint
