// The coverage command: the bundle scan's enrichment report, with an
// optional minimum that fails the run.
#include <cerrno>
#include <cstdio>
#include <string>

#include "options.h"
#include "quarn/bundle_scan.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"

namespace quarn::viz {

int Coverage(const CoverageOptions& options) {
  Result<LintReport> report = ScanBundle(options.bundle);
  if (!report) Fatal("Failed to scan bundle: " + report.error().message);
  const std::string text = options.json ? JsonReport(*report) : TextReport(*report);
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!written && options.json) {
    Fatal("Failed to encode report: " +
          SysError("write", "/dev/stdout", errno ? errno : EIO).message);
  }
  if (options.min > 0 && report->enriched_pct < options.min) {
    char pct[400], min[400];  // room for the largest double in fixed notation
    std::snprintf(pct, sizeof pct, "%.1f", report->enriched_pct);
    std::snprintf(min, sizeof min, "%.1f", options.min);
    std::fprintf(stderr, "coverage gate failed: %s%% enriched < %s%% required\n", pct, min);
    return 1;
  }
  return 0;
}

}  // namespace quarn::viz
