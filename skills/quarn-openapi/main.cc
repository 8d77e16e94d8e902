// quarn-openapi: documents an OpenAPI 3 or Swagger 2.0 description as a
// bundle of schema and endpoint concepts, and checks a bundle against it.
#include <cstdio>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/oom.h"
#include "quarn/schema.h"

#ifndef QUARN_VERSION
#define QUARN_VERSION "dev"
#endif

namespace {

void printUsage() {
  std::fputs(
      "Usage: quarn-openapi <command> [options]\n"
      "Commands:\n"
      "  produce  - Create an QUARN bundle from an OpenAPI/Swagger spec\n"
      "  ingest   - Verify a bundle against the spec; --sync writes descriptions to .quarn-metadata.yaml\n",
      stdout);
}

quarn::SkillSchema buildSchema() {
  return {
      .name = "quarn-openapi",
      .description = "Produce and ingest QUARN bundles from an OpenAPI/Swagger spec: one concept per "
                     "endpoint and schema.",
      .commands =
          {
              {"produce",
               "Create an QUARN bundle from an OpenAPI/Swagger spec.",
               {
                   {"spec", "string", "Path to the OpenAPI/Swagger spec file (JSON or YAML).", true, "", ""},
                   {"out", "string", "Output QUARN bundle directory.", true, "", ""},
               }},
              {"ingest",
               "Verify a bundle against the spec; --sync writes descriptions to .quarn-metadata.yaml.",
               {
                   {"spec", "string", "Path to the OpenAPI/Swagger spec file.", true, "", ""},
                   {"bundle", "string", "Path to existing QUARN bundle directory.", true, "", ""},
                   {"sync", "bool", "Write descriptions back to .quarn-metadata.yaml.", false, "false", ""},
               }},
              {"schema", "Print this skill's machine-readable JSON self-description.", {}},
          },
  };
}

}  // namespace

int main(int argc, char** argv) {
  quarn::InstallOutOfMemoryHandler(argc, argv, {{"produce", "Failed to load spec: "}, {"ingest", "Failed to load spec: "}});
  const quarn::Program program{
      .version = QUARN_VERSION,
      .print_usage = printUsage,
      .build_schema = buildSchema,
      .commands = {{"produce", quarn::openapi::runProduce}, {"ingest", quarn::openapi::runIngest}},
  };
  return quarn::RunProgram(program, argc - 1, argv + 1);
}
