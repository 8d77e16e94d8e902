// Placeholder entry points for commands whose implementation is not in yet.
// Each stub stands alone: delete it when the command lands in its own file.
#include "options.h"

#include "quarn/fatal.h"

namespace quarn::mongodb {

// ---- Produce ----
int Produce(const ProduceOptions&) { quarn::Fatal("produce is not built yet"); }

// ---- Ingest ----
int Ingest(const IngestOptions&) { quarn::Fatal("ingest is not built yet"); }

}  // namespace quarn::mongodb
