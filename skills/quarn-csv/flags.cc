// Command-line front ends of produce and ingest: flag sets, required flags,
// and the hand-over to the commands.
#include "options.h"

#include "quarn/cli.h"
#include "quarn/flags.h"

namespace quarn::csv {

// The flag calls return pointers that are dereferenced only after ParseFlagsOrExit, so Produce
// gets the parsed values and not the defaults. RequireFlags covers only dir and out; sample and
// profile fall back to 0 and false.
int runProduce(const std::vector<std::string>& args) {
  FlagSet flags("produce");
  std::string* dir = flags.String("dir", "", "Directory of CSV files to document (required)");
  std::string* out = flags.String("out", "", "Output bundle directory (required)");
  int64_t* sample = flags.Int("sample", 0, "Sample rows to embed per file (0 = none)");
  bool* profile = flags.Bool("profile", false, "Embed a per-column Data Profile section");
  ParseFlagsOrExit(flags, args);
  RequireFlags(flags, {dir, out});
  // Filled by position, so the order must follow the fields of ProduceOptions; swapping dir and
  // out would still compile.
  return Produce(ProduceOptions{*dir, *out, *sample, *profile});
}

int runIngest(const std::vector<std::string>& args) {
  FlagSet flags("ingest");
  std::string* dir = flags.String("dir", "", "Directory of CSV files (required)");
  std::string* bundle = flags.String("bundle", "", "QUARN bundle path (required)");
  bool* sync = flags.Bool("sync", false, "Write descriptions back to .quarn-metadata.yaml (optional)");
  ParseFlagsOrExit(flags, args);
  RequireFlags(flags, {dir, bundle});
  return Ingest(IngestOptions{*dir, *bundle, *sync});
}

}  // namespace quarn::csv
