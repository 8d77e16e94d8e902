// quarn-openapi: documents an OpenAPI 3 or Swagger 2.0 description as a
// bundle of schema and endpoint concepts, and checks a bundle against it.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::openapi {
namespace {

constexpr std::string_view kSpecHelp = "Path to the OpenAPI/Swagger spec file (required)";

constexpr Flag<SourceProduceOptions> kProduceFlags[] = {
    SourceFlag<SourceProduceOptions>("spec", kSpecHelp, "Path to the OpenAPI/Swagger spec file (JSON or YAML)."),
    OutFlag<SourceProduceOptions>(),
};
constexpr Flag<SourceIngestOptions> kIngestFlags[] = {
    SourceFlag<SourceIngestOptions>("spec", kSpecHelp),
    BundleFlag<SourceIngestOptions>(),
    SyncFlag<SourceIngestOptions>(),
};

constexpr CommandFn runProduce = RunCommand<kProduceFlags, Produce>;
constexpr CommandFn runIngest = RunCommand<kIngestFlags, Ingest>;

// Both commands start by loading the spec.
constexpr std::string_view kLoadStep = "Failed to load spec: ";

constexpr Command kCommands[] = {
    {"produce", "Create an QUARN bundle from an OpenAPI/Swagger spec", kLoadStep, kProduceFlags, runProduce},
    {"ingest", "Verify a bundle against the spec; --sync writes descriptions to .quarn-metadata.yaml", kLoadStep,
     kIngestFlags, runIngest},
};

constexpr std::string_view kDescription =
    "Produce and ingest QUARN bundles from an OpenAPI/Swagger spec: one concept per "
    "endpoint and schema.";
constexpr Program kProgram{"quarn-openapi", kDescription, QUARN_VERSION, kCommands};

}  // namespace
}  // namespace quarn::openapi

int main(int argc, char** argv) { return quarn::RunProgram(quarn::openapi::kProgram, argc, argv); }
