// quarn-csv: documents every CSV file of a directory tree as a bundle of
// table concepts and checks a bundle against the files.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::csv {
namespace {

constexpr Flag<ProduceOptions> kProduceFlags[] = {
    {"dir", &ProduceOptions::dir, "Directory of CSV files to document (required)", kRequired},
    OutFlag<ProduceOptions>(),
    {"sample", &ProduceOptions::sample, "Sample rows to embed per file (0 = none)"},
    {"profile", &ProduceOptions::profile, "Embed a per-column Data Profile section"},
};

constexpr Flag<SourceIngestOptions> kIngestFlags[] = {
    SourceFlag<SourceIngestOptions>("dir", "Directory of CSV files (required)", "Local directory."),
    BundleFlag<SourceIngestOptions>(),
    SyncFlag<SourceIngestOptions>(),
};

constexpr CommandFn runProduce = RunCommand<kProduceFlags, Produce>;
constexpr CommandFn runIngest = RunCommand<kIngestFlags, Ingest>;

// Both commands start by resolving the directory.
constexpr std::string_view kFirstStep = "Failed to resolve absolute path of directory: ";

constexpr Command kCommands[] = {
    {"produce", "Create an QUARN bundle from a directory of CSV files", kFirstStep, kProduceFlags, runProduce},
    {"ingest", "Sync QUARN bundle descriptions back to .quarn-metadata.yaml", kFirstStep, kIngestFlags, runIngest,
     "Sync QUARN bundle descriptions back to the directory's .quarn-metadata.yaml."},
};

constexpr std::string_view kDescription =
    "Produce and ingest QUARN bundles from a directory of CSV files, inferring "
    "column types and profiles.";
constexpr Program kProgram{"quarn-csv", kDescription, QUARN_VERSION, kCommands};

}  // namespace
}  // namespace quarn::csv

int main(int argc, char** argv) { return quarn::RunProgram(quarn::csv::kProgram, argc, argv); }
