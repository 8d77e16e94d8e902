// The coverage command: the bundle scan's enrichment report, with an
// optional minimum that fails the run.
#include <cerrno>
#include <cstdio>
#include <string>

#include "options.h"
#include "quarn/bundle_scan.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/text.h"

namespace quarn::viz {

// Returns the exit status: 1 when the gate fails, otherwise 0. A failed scan ends in Fatal.
int Coverage(const CoverageOptions& options) {
  Result<LintReport> report = ScanBundle(options.bundle);
  if (!report) Fatal("Failed to scan bundle: " + report.error().message);
  const std::string text = options.json ? JsonReport(*report) : TextReport(*report);
  // Cleared so that an older error is not blamed for a failed write; EIO stands in when the write
  // sets none.
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!written && options.json) {
    Fatal("Failed to encode report: " +
          SysError("write", "/dev/stdout", errno ? errno : EIO).message);
  }
  // A minimum of 0 turns the gate off, and reaching the minimum exactly passes. The report is
  // already written by then.
  if (options.min > 0 && report->enriched_pct < options.min) {
    const std::string line = "coverage gate failed: " + FormatOneDecimal(report->enriched_pct) +
                             "% enriched < " + FormatOneDecimal(options.min) + "% required\n";
    std::fputs(line.c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace quarn::viz
