// The coverage command: the bundle scan's enrichment report, with an
// optional minimum that fails the run.
#include <string>

#include "options.h"
#include "quarn/bundle_scan.h"
#include "quarn/cli.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/text.h"

namespace quarn::viz {

// Prints the report before testing the minimum, so a run that fails the gate still shows its
// figures. A minimum of zero or less turns the gate off, and a percentage equal to the minimum
// passes.
int Coverage(const CoverageOptions& options) {
  Result<LintReport> report = ScanBundle(options.bundle);
  if (!report) Fatal("Failed to scan bundle: " + report.error().message);
  const std::string text = options.json ? JsonReport(*report) : TextReport(*report);
  // A failed write ends the run for JSON; for text it is ignored and the gate still decides the
  // result.
  if (const int err = WriteStdoutFlushed(text); err != 0 && options.json) {
    Fatal("Failed to encode report: " + SysError("write", "/dev/stdout", err).message);
  }
  if (options.min > 0 && report->enriched_pct < options.min) {
    const std::string line = "coverage gate failed: " + FormatOneDecimal(report->enriched_pct) +
                             "% enriched < " + FormatOneDecimal(options.min) + "% required\n";
    WriteStderr(line);
    return 1;
  }
  return 0;
}

}  // namespace quarn::viz
