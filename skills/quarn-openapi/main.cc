// quarn-openapi: documents an OpenAPI 3 or Swagger 2.0 description as a
// bundle of schema and endpoint concepts, and checks a bundle against it.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::openapi {
namespace {

constexpr std::string_view kSpecHelp = "Path to the OpenAPI/Swagger spec file (required)";

constexpr Flag<ProduceOptions> kProduceFlags[] = {
    {"spec", &ProduceOptions::spec, kSpecHelp, "Path to the OpenAPI/Swagger spec file (JSON or YAML).",
     kRequired},
    OutFlag<ProduceOptions>(),
};

constexpr Flag<IngestOptions> kIngestFlags[] = {
    {"spec", &IngestOptions::spec, kSpecHelp, "Path to the OpenAPI/Swagger spec file.", kRequired},
    BundleFlag<IngestOptions>(),
    SyncFlag<IngestOptions>(),
};

constexpr CommandFn runProduce = RunCommand<kProduceFlags, Produce>;
constexpr CommandFn runIngest = RunCommand<kIngestFlags, Ingest>;

constexpr std::string_view kLoadStep = "Failed to load spec: ";

constexpr Command kCommands[] = {
    {"produce", "Create an QUARN bundle from an OpenAPI/Swagger spec",
     "Create an QUARN bundle from an OpenAPI/Swagger spec.", kLoadStep, kProduceFlags, runProduce},
    {"ingest", "Verify a bundle against the spec; --sync writes descriptions to .quarn-metadata.yaml",
     "Verify a bundle against the spec; --sync writes descriptions to .quarn-metadata.yaml.", kLoadStep,
     kIngestFlags, runIngest},
};

constexpr Program kProgram{
    .name = "quarn-openapi",
    .description = "Produce and ingest QUARN bundles from an OpenAPI/Swagger spec: one concept per "
                   "endpoint and schema.",
    .version = QUARN_VERSION,
    .commands = kCommands,
};

}  // namespace
}  // namespace quarn::openapi

int main(int argc, char** argv) { return quarn::RunProgram(quarn::openapi::kProgram, argc, argv); }
