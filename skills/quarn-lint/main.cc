// quarn-lint: checks a bundle for conformance and enrichment coverage and
// gates a CI job by its exit status.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::lint {
namespace {

// A field keeps its LintOptions initialiser unless its flag is given. The type gate therefore
// starts switched on, while strict and the percentage gate start off.
constexpr Flag<LintOptions> kLintFlags[] = {
    BundleDirFlag<LintOptions>(),
    {"min", &LintOptions::min, "Fail if enriched % is below this threshold (0 = no gate)"},
    {"max-broken-links", &LintOptions::max_broken_links, "Maximum tolerated broken cross-links before failing"},
    {"require-types", &LintOptions::require_types, "Fail if any concept is missing a non-empty type"},
    {"strict", &LintOptions::strict, "Also fail when there are orphan (cross-link-less) concepts"},
    JsonFlag<LintOptions>(),
};

// The flag table is a template argument, which works because a namespace-scope constexpr array has
// static storage.
constexpr CommandFn runLint = RunCommand<kLintFlags, Lint>;

// The entry lists the same kLintFlags that runLint is instantiated with; keep the two on one table
// so that the flags described are those parsed. The scan error prefix also matches the text Lint
// passes to Fatal.
constexpr Command kCommands[] = {
    {"lint", "Validate an QUARN bundle (spec conformance + coverage); exit 1 on violations",
     "Failed to scan bundle: ", kLintFlags, runLint,
     "Validate a bundle (spec conformance + coverage); exit 1 on violations."},
};

constexpr std::string_view kDescription =
    "Validate an QUARN bundle for spec conformance and enrichment coverage, gating "
    "CI via exit code.";
constexpr Program kProgram{"quarn-lint", kDescription, QUARN_VERSION, kCommands,
                           UsageEnd::kSchemaAndHelpHint};

}  // namespace
}  // namespace quarn::lint

int main(int argc, char** argv) { return quarn::RunProgram(quarn::lint::kProgram, argc, argv); }
