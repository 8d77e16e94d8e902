// Command-line front ends of produce and ingest: flag sets, required flags,
// and the hand-over to the commands.
#include "options.h"
#include "quarn/cli.h"
#include "quarn/flags.h"

namespace quarn::graphql {

namespace {
// Shared by both commands, so that the -schema help reads the same in each.
constexpr char kSchemaHelp[] = "Path to the GraphQL SDL file (required)";
}  // namespace

int runProduce(const std::vector<std::string>& args) {
  FlagSet flags("produce");
  std::string* schema = flags.String("schema", "", kSchemaHelp);
  std::string* out = flags.String("out", "", "Output bundle directory (required)");
  ParseFlagsOrExit(flags, args);
  // The flag variables hold the given values only once parsing is done, so this check and the copy
  // into the options must come after it.
  RequireFlags(flags, {schema, out});
  return Produce(ProduceOptions{*schema, *out});
}

int runIngest(const std::vector<std::string>& args) {
  FlagSet flags("ingest");
  std::string* schema = flags.String("schema", "", kSchemaHelp);
  std::string* bundle = flags.String("bundle", "", "QUARN bundle path (required)");
  bool* sync = flags.Bool("sync", false, "Write descriptions back to .quarn-metadata.yaml (optional)");
  ParseFlagsOrExit(flags, args);
  // sync is not listed because leaving it out is valid: false makes Ingest report without writing.
  RequireFlags(flags, {schema, bundle});
  return Ingest(IngestOptions{*schema, *bundle, *sync});
}

}  // namespace quarn::graphql
