// Command-line front ends of render and coverage: flag sets, the required
// bundle, and the hand-over to the commands.
#include "options.h"
#include "quarn/cli.h"
#include "quarn/flags.h"

namespace quarn::viz {

namespace {
// Shared by both commands, so that their help for the flag stays the same.
constexpr char kBundleHelp[] = "Path to the QUARN bundle directory (required)";
}  // namespace

// Each flag call returns a pointer whose target holds the default until ParseFlagsOrExit fills in
// the arguments. The values are therefore copied into the options only after parsing and the check
// for the required bundle. A new flag needs its copy below and its row in buildSchema.
int runRender(const std::vector<std::string>& args) {
  FlagSet flags("render");
  RenderOptions o;
  std::string* bundle = flags.String("bundle", "", kBundleHelp);
  std::string* out = flags.String("out", "", "Output HTML path (default <bundle>/index.html)");
  bool* offline = flags.Bool("offline", false, "Inline the graph library instead of CDN");
  std::string* lang = flags.String("lang", "en", "UI-chrome language code");
  // Other words are not refused at this point; normalizeTheme maps them to "system".
  std::string* theme = flags.String("theme", "system", "Initial theme: light, dark, or system");
  std::string* title = flags.String("title", "", "Page title (default derived from bundle)");
  bool* inline_all =
      flags.Bool("inline-all", false, "Always inline every concept body (single file, regardless of size)");
  // Zero is passed on as it is, and Emit replaces 0 or less with kDefaultLazyThreshold.
  int64_t* threshold = flags.Int(
      "threshold", 0, "Concept count above which bodies are written as lazy sibling fragments (0 = default)");
  std::string* diff =
      flags.String("diff", "", "Diff against another bundle: highlight added/removed/changed concepts and edges");
  std::string* bundles =
      flags.String("bundles", "", "Comma-separated additional bundles to federate into one cross-bundle view");
  std::string* author = flags.String("author", "", "Catalog author name for display");
  std::string* author_url = flags.String("author-url", "", "Catalog author URL for backlink");
  bool* no_attribution =
      flags.Bool("no-attribution", false, "Hide the 'Built with quarn-skills by Ilan Vesk' attribution badge");
  ParseFlagsOrExit(flags, args);
  // The required flag is identified by its value pointer, not by its name.
  RequireFlags(flags, {bundle});
  o.bundle = *bundle;
  o.out = *out;
  o.offline = *offline;
  o.lang = *lang;
  o.theme = *theme;
  o.title = *title;
  o.inline_all = *inline_all;
  o.threshold = *threshold;
  o.diff = *diff;
  o.bundles = *bundles;
  o.author = *author;
  o.author_url = *author_url;
  o.no_attribution = *no_attribution;
  return Render(o);
}

int runCoverage(const std::vector<std::string>& args) {
  FlagSet flags("coverage");
  std::string* bundle = flags.String("bundle", "", kBundleHelp);
  // A floating-point value, so a limit such as 79.5 percent can be given.
  double* min = flags.Float("min", 0, "Fail (exit 1) if enriched % is below this threshold (0 = no gate)");
  bool* json = flags.Bool("json", false, "Emit the report as JSON instead of text");
  ParseFlagsOrExit(flags, args);
  RequireFlags(flags, {bundle});
  // The fields are filled by position, so this order must match their declaration in
  // CoverageOptions.
  return Coverage(CoverageOptions{*bundle, *min, *json});
}

}  // namespace quarn::viz
