// Command-line front ends of produce and ingest: flag sets, required flags,
// and the hand-over to the commands.
#include "options.h"
#include "quarn/cli.h"
#include "quarn/flags.h"

namespace quarn::openapi {

namespace {
constexpr char kSpecHelp[] = "Path to the OpenAPI/Swagger spec file (required)";
}  // namespace

int runProduce(const std::vector<std::string>& args) {
  FlagSet flags("produce");
  std::string* spec = flags.String("spec", "", kSpecHelp);
  std::string* out = flags.String("out", "", "Output bundle directory (required)");
  ParseFlagsOrExit(flags, args);
  RequireFlags(flags, {spec, out});
  return Produce(ProduceOptions{*spec, *out});
}

int runIngest(const std::vector<std::string>& args) {
  FlagSet flags("ingest");
  std::string* spec = flags.String("spec", "", kSpecHelp);
  std::string* bundle = flags.String("bundle", "", "QUARN bundle path (required)");
  bool* sync = flags.Bool("sync", false, "Write descriptions back to .quarn-metadata.yaml (optional)");
  ParseFlagsOrExit(flags, args);
  RequireFlags(flags, {spec, bundle});
  return Ingest(IngestOptions{*spec, *bundle, *sync});
}

}  // namespace quarn::openapi
