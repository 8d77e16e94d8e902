// quarn-graphql: documents a GraphQL schema file as a bundle of type and
// operation concepts, and checks a bundle against it.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::graphql {
namespace {

// The schema flag reads alike in both commands.
template <typename Options>
constexpr Flag<Options> SchemaFlag() {
  // A template because each command's flags are typed by its own options struct; both instances
  // share one name and help text.
  return SourceFlag<Options>("schema", "Path to the GraphQL SDL file (required)");
}

constexpr Flag<SourceProduceOptions> kProduceFlags[] = {SchemaFlag<SourceProduceOptions>(),
                                                        OutFlag<SourceProduceOptions>()};
constexpr Flag<SourceIngestOptions> kIngestFlags[] = {SchemaFlag<SourceIngestOptions>(),
                                                      BundleFlag<SourceIngestOptions>(),
                                                      SyncFlag<SourceIngestOptions>()};

// Each flag table is a template argument here and also sits in kCommands below, so a row there
// must pair a table with the runner built from it.
constexpr CommandFn runProduce = RunCommand<kProduceFlags, Produce>;
constexpr CommandFn runIngest = RunCommand<kIngestFlags, Ingest>;

// Produce puts the same words before a load error it reports itself, so a change of wording
// belongs in both places.
constexpr std::string_view kLoadStep = "Failed to load GraphQL schema: ";

constexpr Command kCommands[] = {
    {"produce", "Create an QUARN bundle from a GraphQL SDL document", kLoadStep, kProduceFlags, runProduce},
    {"ingest", "Verify a bundle against the schema; --sync writes descriptions to .quarn-metadata.yaml",
     kLoadStep, kIngestFlags, runIngest},
};

constexpr std::string_view kDescription =
    "Produce and ingest QUARN bundles from a GraphQL SDL: types, queries, and "
    "mutations with relationship edges.";
constexpr Program kProgram{"quarn-graphql", kDescription, QUARN_VERSION, kCommands};

}  // namespace
}  // namespace quarn::graphql

// The status from RunProgram becomes the exit status of the process.
int main(int argc, char** argv) { return quarn::RunProgram(quarn::graphql::kProgram, argc, argv); }
