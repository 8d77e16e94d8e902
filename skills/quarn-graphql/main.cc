// quarn-graphql: documents a GraphQL schema file as a bundle of type and
// operation concepts, and checks a bundle against it.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::graphql {
namespace {

constexpr std::string_view kSchemaHelp = "Path to the GraphQL SDL file (required)";
constexpr std::string_view kSchemaDescription = "Path to the GraphQL SDL file.";

constexpr Flag<ProduceOptions> kProduceFlags[] = {
    {"schema", &ProduceOptions::schema, kSchemaHelp, kSchemaDescription, kRequired},
    OutFlag<ProduceOptions>(),
};

constexpr Flag<IngestOptions> kIngestFlags[] = {
    {"schema", &IngestOptions::schema, kSchemaHelp, kSchemaDescription, kRequired},
    BundleFlag<IngestOptions>(),
    SyncFlag<IngestOptions>(),
};

constexpr CommandFn runProduce = RunCommand<kProduceFlags, Produce>;
constexpr CommandFn runIngest = RunCommand<kIngestFlags, Ingest>;

constexpr std::string_view kLoadStep = "Failed to load GraphQL schema: ";

constexpr Command kCommands[] = {
    {"produce", "Create an QUARN bundle from a GraphQL SDL document",
     "Create an QUARN bundle from a GraphQL SDL document.", kLoadStep, kProduceFlags, runProduce},
    {"ingest", "Verify a bundle against the schema; --sync writes descriptions to .quarn-metadata.yaml",
     "Verify a bundle against the schema; --sync writes descriptions to .quarn-metadata.yaml.", kLoadStep,
     kIngestFlags, runIngest},
};

constexpr Program kProgram{
    .name = "quarn-graphql",
    .description = "Produce and ingest QUARN bundles from a GraphQL SDL: types, queries, and "
                   "mutations with relationship edges.",
    .version = QUARN_VERSION,
    .commands = kCommands,
};

}  // namespace
}  // namespace quarn::graphql

int main(int argc, char** argv) { return quarn::RunProgram(quarn::graphql::kProgram, argc, argv); }
