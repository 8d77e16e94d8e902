// quarn-csv: documents every CSV file of a directory tree as a bundle of
// table concepts and checks a bundle against the files.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::csv {
namespace {

constexpr Flag<ProduceOptions> kProduceFlags[] = {
    {"dir", &ProduceOptions::dir, "Directory of CSV files to document (required)",
     "Directory of CSV files to document.", kRequired},
    OutFlag<ProduceOptions>(),
    {"sample", &ProduceOptions::sample, "Sample rows to embed per file (0 = none)",
     "Sample rows to embed per file (0 = none)."},
    {"profile", &ProduceOptions::profile, "Embed a per-column Data Profile section",
     "Embed a per-column Data Profile section."},
};

constexpr Flag<IngestOptions> kIngestFlags[] = {
    {"dir", &IngestOptions::dir, "Directory of CSV files (required)", "Local directory.", kRequired},
    BundleFlag<IngestOptions>(),
    SyncFlag<IngestOptions>(),
};

constexpr CommandFn runProduce = RunCommand<kProduceFlags, Produce>;
constexpr CommandFn runIngest = RunCommand<kIngestFlags, Ingest>;

constexpr std::string_view kAbsPathStep = "Failed to resolve absolute path of directory: ";

constexpr Command kCommands[] = {
    {"produce", "Create an QUARN bundle from a directory of CSV files",
     "Create an QUARN bundle from a directory of CSV files.", kAbsPathStep, kProduceFlags, runProduce},
    {"ingest", "Sync QUARN bundle descriptions back to .quarn-metadata.yaml",
     "Sync QUARN bundle descriptions back to the directory's .quarn-metadata.yaml.", kAbsPathStep,
     kIngestFlags, runIngest},
};

constexpr Program kProgram{
    .name = "quarn-csv",
    .description = "Produce and ingest QUARN bundles from a directory of CSV files, inferring "
                   "column types and profiles.",
    .version = QUARN_VERSION,
    .commands = kCommands,
};

}  // namespace
}  // namespace quarn::csv

int main(int argc, char** argv) { return quarn::RunProgram(quarn::csv::kProgram, argc, argv); }
