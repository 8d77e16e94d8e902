// quarn-lint: checks a bundle for conformance and enrichment coverage and
// gates a CI job by its exit status.
#include <cstdio>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/oom.h"
#include "quarn/schema.h"

#ifndef QUARN_VERSION
// Used only when the build does not define a version itself.
#define QUARN_VERSION "dev"
#endif

namespace {

void printUsage() {
  std::fputs(
      "Usage: quarn-lint <command> [options]\n"
      "Commands:\n"
      "  lint    - Validate an QUARN bundle (spec conformance + coverage); exit 1 on violations\n"
      "  schema  - Print this skill's machine-readable JSON self-description\n"
      "\n"
      "Run 'quarn-lint lint -h' for options.\n",
      stdout);
}

// The flag names, defaults and help texts are written out again here, separately from the flag set
// in runLint. A flag added, renamed or given another default there must be changed here too, or
// the self-description no longer matches what the command accepts.
quarn::SkillSchema buildSchema() {
  return {
      .name = "quarn-lint",
      .description = "Validate an QUARN bundle for spec conformance and enrichment coverage, gating CI "
                     "via exit code.",
      .commands =
          {
              {"lint",
               "Validate a bundle (spec conformance + coverage); exit 1 on violations.",
               {
                   {"bundle", "string", "Path to the QUARN bundle directory.", true, "", ""},
                   {"min", "string", "Fail if enriched % is below this threshold (0 = no gate).", false,
                    "0", ""},
                   {"max-broken-links", "int", "Maximum tolerated broken cross-links before failing.",
                    false, "0", ""},
                   {"require-types", "bool", "Fail if any concept is missing a non-empty type.", false,
                    "true", ""},
                   {"strict", "bool", "Also fail when there are orphan (cross-link-less) concepts.", false,
                    "false", ""},
                   {"json", "bool", "Emit the report as JSON instead of text.", false, "false", ""},
               }},
              {"schema", "Print this skill's machine-readable JSON self-description.", {}},
          },
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before the program table is built and any command runs, so that their allocations
  // are covered. The text paired with "lint" is the same prefix Lint puts before a scan error.
  quarn::InstallOutOfMemoryHandler(argc, argv, {{"lint", "Failed to scan bundle: "}});
  // Only lint has an entry in commands; the schema text comes from build_schema and the usage text
  // from print_usage.
  const quarn::Program program{
      .version = QUARN_VERSION,
      .print_usage = printUsage,
      .build_schema = buildSchema,
      .commands = {{"lint", quarn::lint::runLint}},
  };
  // The program name is dropped, so the first argument passed on is the command.
  return quarn::RunProgram(program, argc - 1, argv + 1);
}
