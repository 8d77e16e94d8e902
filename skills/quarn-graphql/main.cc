// quarn-graphql: documents a GraphQL schema file as a bundle of type and
// operation concepts, and checks a bundle against it.
#include <cstdio>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/oom.h"
#include "quarn/schema.h"

#ifndef QUARN_VERSION
// Fallback for builds that do not define the macro on the compiler's command line.
#define QUARN_VERSION "dev"
#endif

namespace {

void printUsage() {
  std::fputs(
      "Usage: quarn-graphql <command> [options]\n"
      "Commands:\n"
      "  produce  - Create an QUARN bundle from a GraphQL SDL document\n"
      "  ingest   - Verify a bundle against the schema; --sync writes descriptions to .quarn-metadata.yaml\n",
      stdout);
}

// Describes the commands and their flags as data. The schema command is listed here although the
// table in main has no function for it; only produce and ingest are mapped there. The summaries
// repeat the wording of printUsage, so change both together.
quarn::SkillSchema buildSchema() {
  return {
      .name = "quarn-graphql",
      .description = "Produce and ingest QUARN bundles from a GraphQL SDL: types, queries, and mutations "
                     "with relationship edges.",
      .commands =
          {
              {"produce",
               "Create an QUARN bundle from a GraphQL SDL document.",
               {
                   {"schema", "string", "Path to the GraphQL SDL file.", true, "", ""},
                   {"out", "string", "Output QUARN bundle directory.", true, "", ""},
               }},
              {"ingest",
               "Verify a bundle against the schema; --sync writes descriptions to .quarn-metadata.yaml.",
               {
                   {"schema", "string", "Path to the GraphQL SDL file.", true, "", ""},
                   {"bundle", "string", "Path to existing QUARN bundle directory.", true, "", ""},
                   {"sync", "bool", "Write descriptions back to .quarn-metadata.yaml.", false, "false", ""},
               }},
              {"schema", "Print this skill's machine-readable JSON self-description.", {}},
          },
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before other work and given the full argv, program name included. Both prefixes
  // repeat the text that Produce puts before a loadSchema error, so keep them the same.
  quarn::InstallOutOfMemoryHandler(argc, argv, {{"produce", "Failed to load GraphQL schema: "}, {"ingest", "Failed to load GraphQL schema: "}});
  const quarn::Program program{
      .version = QUARN_VERSION,
      .print_usage = printUsage,
      .build_schema = buildSchema,
      .commands = {{"produce", quarn::graphql::runProduce}, {"ingest", quarn::graphql::runIngest}},
  };
  // Drops the program name: for "quarn-graphql produce --out d", argc is 4 and RunProgram gets 3
  // arguments, the first being "produce".
  return quarn::RunProgram(program, argc - 1, argv + 1);
}
