// Command-line front end of lint: the flag set, the required bundle, and
// the hand-over to the command.
#include "options.h"
#include "quarn/cli.h"
#include "quarn/flags.h"

namespace quarn::lint {

// Flag values live behind pointers that ParseFlagsOrExit fills, so they are dereferenced only
// after it. Until then bundle is empty and min is 0.
int runLint(const std::vector<std::string>& args) {
  FlagSet flags("lint");
  std::string* bundle = flags.String("bundle", "", "Path to the QUARN bundle directory (required)");
  double* min = flags.Float("min", 0, "Fail if enriched % is below this threshold (0 = no gate)");
  int64_t* max_broken =
      flags.Int("max-broken-links", 0, "Maximum tolerated broken cross-links before failing");
  bool* require_types = flags.Bool("require-types", true, "Fail if any concept is missing a non-empty type");
  bool* strict = flags.Bool("strict", false, "Also fail when there are orphan (cross-link-less) concepts");
  bool* json = flags.Bool("json", false, "Emit the report as JSON instead of text");
  ParseFlagsOrExit(flags, args);
  RequireFlags(flags, {bundle});
  // The braces fill LintOptions by position. The last three values are all bools, so swapping two
  // of them would still compile and would silently change the gate or the output format.
  return Lint(LintOptions{*bundle, *min, *max_broken, *require_types, *strict, *json});
}

}  // namespace quarn::lint
