// Placeholder entry points for commands whose implementation is not in yet.
// Each stub stands alone: delete it when the command lands in its own file.
#include "options.h"

#include "quarn/fatal.h"

namespace quarn::lint {

// ---- Lint ----
int Lint(const LintOptions&) { quarn::Fatal("lint is not built yet"); }

}  // namespace quarn::lint
