// quarn-viz: renders a bundle into one self-contained interactive HTML page
// and reports its enrichment coverage.
#include <cstdio>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/oom.h"
#include "quarn/schema.h"

#ifndef QUARN_VERSION
// Used when the build does not define a version, so that the program still has one to report.
#define QUARN_VERSION "dev"
#endif

namespace {

// The command list is written by hand. It has to follow the table in main, plus schema, which has
// no entry there because it is served through build_schema.
void printUsage() {
  std::fputs(
      "Usage: quarn-viz <command> [options]\n"
      "Commands:\n"
      "  render    - Render an QUARN bundle to a self-contained index.html\n"
      "  coverage  - Report deterministic enrichment coverage for a bundle\n"
      "  schema    - Print this skill's machine-readable JSON self-description\n"
      "\n"
      "Run 'quarn-viz render -h' for options.\n",
      stdout);
}

// Describes the commands as data for other programs. The rows are not derived from the flag sets
// in runRender and runCoverage, so a flag added, renamed or given another default there must be
// changed here as well. Each row gives the name, type, help text, whether the flag is required and
// its default as text, such as "false" or "0"; only bundle is required.
quarn::SkillSchema buildSchema() {
  return {
      .name = "quarn-viz",
      .description = "Render an QUARN bundle into a single self-contained interactive index.html.",
      .commands =
          {
              {"render",
               "Render an QUARN bundle to a self-contained HTML visualization.",
               {
                   {"bundle", "string", "Path to the QUARN bundle directory.", true, "", ""},
                   {"out", "string", "Output HTML path (default <bundle>/index.html).", false, "", ""},
                   {"offline", "bool", "Inline the graph library instead of using a CDN.", false, "false", ""},
                   {"lang", "string", "UI-chrome language code.", false, "en", ""},
                   {"theme", "string", "Initial theme: light, dark, or system.", false, "system", ""},
                   {"title", "string", "Page title (default derived from the bundle).", false, "", ""},
                   {"inline-all", "bool", "Always inline every concept body (single file, regardless of size).",
                    false, "false", ""},
                   {"threshold", "int",
                    "Concept count above which bodies are written as lazy sibling fragments (0 = default).",
                    false, "0", ""},
                   {"diff", "string",
                    "Diff against another bundle: highlight added/removed/changed concepts and edges.", false,
                    "", ""},
                   {"bundles", "string",
                    "Comma-separated additional bundles to federate into one cross-bundle view.", false, "",
                    ""},
                   {"author", "string", "Catalog author name for display.", false, "", ""},
                   {"author-url", "string", "Catalog author URL for backlink.", false, "", ""},
                   {"no-attribution", "bool", "Hide the 'Built with quarn-skills by Ilan Vesk' attribution badge.",
                    false, "false", ""},
               }},
              {"coverage",
               "Report deterministic, no-LLM enrichment coverage for a bundle.",
               {
                   {"bundle", "string", "Path to the QUARN bundle directory.", true, "", ""},
                   {"min", "string", "Fail (exit 1) if enriched % is below this threshold (0 = no gate).", false,
                    "0", ""},
                   {"json", "bool", "Emit the report as JSON instead of text.", false, "false", ""},
               }},
              {"schema", "Print this skill's machine-readable JSON self-description.", {}},
          },
  };
}

}  // namespace

// The handler is installed before any command runs, so that running out of memory during the work
// is covered. Render and coverage each bring their own opening words for the message; schema has
// none.
int main(int argc, char** argv) {
  quarn::InstallOutOfMemoryHandler(argc, argv, {{"render", "Failed to render: "}, {"coverage", "Failed to scan bundle: "}});
  // Commands are looked up by these names and receive their arguments as a vector of strings. The
  // usage text and the schema are passed as functions, so neither is produced unless it is asked
  // for.
  const quarn::Program program{
      .version = QUARN_VERSION,
      .print_usage = printUsage,
      .build_schema = buildSchema,
      .commands = {{"render", quarn::viz::runRender}, {"coverage", quarn::viz::runCoverage}},
  };
  // The program name is skipped, so the first argument passed on is the command.
  return quarn::RunProgram(program, argc - 1, argv + 1);
}
