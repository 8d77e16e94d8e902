// Placeholder entry points for commands whose implementation is not in yet.
// Each stub stands alone: delete it when the command lands in its own file.
#include "options.h"

#include "quarn/fatal.h"

namespace quarn::viz {

// ---- Render ----
int Render(const RenderOptions&) { quarn::Fatal("render is not built yet"); }

}  // namespace quarn::viz
