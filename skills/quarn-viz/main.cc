// quarn-viz: renders a bundle into one self-contained interactive HTML page
// and reports its enrichment coverage.
#include "options.h"
#include "quarn/cli.h"

namespace quarn::viz {
namespace {

// Describes the command line in compile-time tables and hands them to quarn::RunProgram. A flag
// table ties each flag name to a member of an options struct, and RunCommand joins such a table to
// a handler, Render or Coverage, to give a CommandFn. The command rows carry that function with
// its flag table and messages, and kProgram gathers the rows for main.
constexpr Flag<RenderOptions> kRenderFlags[] = {
    BundleDirFlag<RenderOptions>(),
    {"out", &RenderOptions::out, "Output HTML path (default <bundle>/index.html)"},
    {"offline", &RenderOptions::offline, "Inline the graph library instead of CDN", kOptional,
     "Inline the graph library instead of using a CDN."},
    {"lang", &RenderOptions::lang, "UI-chrome language code"},
    {"theme", &RenderOptions::theme, "Initial theme: light, dark, or system"},
    {"title", &RenderOptions::title, "Page title (default derived from bundle)", kOptional,
     "Page title (default derived from the bundle)."},
    {"inline-all", &RenderOptions::inline_all, "Always inline every concept body (single file, regardless of size)"},
    {"threshold", &RenderOptions::threshold,
     "Concept count above which bodies are written as lazy sibling fragments (0 = default)"},
    {"diff", &RenderOptions::diff, "Diff against another bundle: highlight added/removed/changed concepts and edges"},
    {"bundles", &RenderOptions::bundles,
     "Comma-separated additional bundles to federate into one cross-bundle view"},
    {"author", &RenderOptions::author, "Catalog author name for display"},
    {"author-url", &RenderOptions::author_url, "Catalog author URL for backlink"},
    {"no-attribution", &RenderOptions::no_attribution,
     "Hide the 'Built with quarn-skills by Ilan Vesk' attribution badge"},
};

constexpr Flag<CoverageOptions> kCoverageFlags[] = {
    BundleDirFlag<CoverageOptions>(),
    {"min", &CoverageOptions::min, "Fail (exit 1) if enriched % is below this threshold (0 = no gate)"},
    JsonFlag<CoverageOptions>(),
};

// Both the table and the handler are template arguments, so the table must stay a constant with
// static storage; a table built at run time would not compile here.
constexpr CommandFn runRender = RunCommand<kRenderFlags, Render>;
constexpr CommandFn runCoverage = RunCommand<kCoverageFlags, Coverage>;

// Each row names its flag table directly and again through its runner. Keep the two the same, or
// the row would list different flags from those its runner was built with.
constexpr Command kCommands[] = {
    {"render", "Render an QUARN bundle to a self-contained index.html", "Failed to render: ", kRenderFlags,
     runRender, "Render an QUARN bundle to a self-contained HTML visualization."},
    {"coverage", "Report deterministic enrichment coverage for a bundle", "Failed to scan bundle: ",
     kCoverageFlags, runCoverage, "Report deterministic, no-LLM enrichment coverage for a bundle."},
};

constexpr std::string_view kDescription =
    "Render an QUARN bundle into a single self-contained interactive index.html.";
constexpr Program kProgram{"quarn-viz", kDescription, QUARN_VERSION, kCommands,
                           UsageEnd::kSchemaAndHelpHint};

}  // namespace
}  // namespace quarn::viz

// The unnamed namespace is still reachable through quarn::viz within this file. RunProgram's
// result becomes the exit status, so a failed coverage gate can reach the shell only through this
// return.
int main(int argc, char** argv) { return quarn::RunProgram(quarn::viz::kProgram, argc, argv); }
