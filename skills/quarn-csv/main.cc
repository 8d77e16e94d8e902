// quarn-csv: documents every CSV file of a directory tree as a bundle of
// table concepts and checks a bundle against the files.
#include <cstdio>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/oom.h"
#include "quarn/schema.h"

#ifndef QUARN_VERSION
// Used only when the build does not define the macro itself.
#define QUARN_VERSION "dev"
#endif

namespace {

void printUsage() {
  std::fputs(
      "Usage: quarn-csv <command> [options]\n"
      "Commands:\n"
      "  produce  - Create an QUARN bundle from a directory of CSV files\n"
      "  ingest   - Sync QUARN bundle descriptions back to .quarn-metadata.yaml\n",
      stdout);
}

// Repeats by hand the flags that runProduce and runIngest declare, so a new flag or changed
// default has to be entered in both places. The true entries correspond to the flags passed to
// RequireFlags, and defaults are written as text, such as "0" for sample.
quarn::SkillSchema buildSchema() {
  return {
      .name = "quarn-csv",
      .description = "Produce and ingest QUARN bundles from a directory of CSV files, inferring "
                     "column types and profiles.",
      .commands =
          {
              {"produce",
               "Create an QUARN bundle from a directory of CSV files.",
               {
                   {"dir", "string", "Directory of CSV files to document.", true, "", ""},
                   {"out", "string", "Output QUARN bundle directory.", true, "", ""},
                   {"sample", "int", "Sample rows to embed per file (0 = none).", false, "0", ""},
                   {"profile", "bool", "Embed a per-column Data Profile section.", false, "false", ""},
               }},
              {"ingest",
               "Sync QUARN bundle descriptions back to the directory's .quarn-metadata.yaml.",
               {
                   {"dir", "string", "Local directory.", true, "", ""},
                   {"bundle", "string", "Path to existing QUARN bundle directory.", true, "", ""},
                   {"sync", "bool", "Write descriptions back to .quarn-metadata.yaml.", false, "false", ""},
               }},
              {"schema", "Print this skill's machine-readable JSON self-description.", {}},
          },
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before the Program is built, so that its allocations are covered too. Each command
  // is paired with the text of the first step it sets, which gives a message for memory running
  // out before that step exists, for instance while flags are parsed.
  quarn::InstallOutOfMemoryHandler(argc, argv,
                                   {{"produce", "Failed to resolve absolute path of directory: "},
                                    {"ingest", "Failed to resolve absolute path of directory: "}});
  // The keys here must match the command names in buildSchema. The schema command has no function
  // in this table; the program is given buildSchema instead.
  const quarn::Program program{
      .version = QUARN_VERSION,
      .print_usage = printUsage,
      .build_schema = buildSchema,
      .commands = {{"produce", quarn::csv::runProduce}, {"ingest", quarn::csv::runIngest}},
  };
  // Drops the program name, so the command word comes first in what RunProgram receives.
  return quarn::RunProgram(program, argc - 1, argv + 1);
}
