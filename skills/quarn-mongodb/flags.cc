// Command-line front ends of produce and ingest: flag sets, the connection
// string from -uri or MONGODB_URI, required values, and the hand-over to
// the commands.
#include "options.h"
#include "quarn/cli.h"
#include "quarn/flags.h"
#include "uri.h"

namespace quarn::mongodb {

namespace {

// Shared by both commands so that their help for -uri stays the same.
constexpr char kUriHelp[] = "MongoDB connection URI (or MONGODB_URI env)";

}  // namespace

int runProduce(const std::vector<std::string>& args) {
  FlagSet flags("produce");
  std::string* uri = flags.String("uri", "", kUriHelp);
  std::string* db = flags.String("db", "", "Database name (required)");
  std::string* collections =
      flags.String("collections", "", "Comma-separated collections to extract (optional)");
  int64_t* sample = flags.Int("sample", 100, "Documents to sample per collection for schema inference");
  std::string* out = flags.String("out", "", "Output bundle directory (required)");
  ParseFlagsOrExit(flags, args);
  // Resolved after parsing, because *uri holds only its empty default before that.
  const std::string connection = resolveURI(*uri);
  // The check gets the resolved string rather than uri, so a connection string taken from the
  // environment satisfies it when -uri is absent.
  RequireFlags(flags, {&connection, db, out});
  // The order here differs from that of the flags: out comes before collections. Both are strings,
  // so a swap would compile and go unnoticed.
  return Produce(ProduceOptions{connection, *db, *out, *collections, *sample});
}

int runIngest(const std::vector<std::string>& args) {
  FlagSet flags("ingest");
  std::string* uri = flags.String("uri", "", kUriHelp);
  std::string* db = flags.String("db", "", "Database name (required)");
  std::string* bundle = flags.String("bundle", "", "QUARN bundle path (required)");
  bool* sync = flags.Bool("sync", false, "Create missing collections in the database (structure only)");
  ParseFlagsOrExit(flags, args);
  const std::string connection = resolveURI(*uri);
  // As in runProduce, the resolved connection is what must be present. sync is left out of the
  // check because false is a valid choice.
  RequireFlags(flags, {&connection, db, bundle});
  return Ingest(IngestOptions{connection, *db, *bundle, *sync});
}

}  // namespace quarn::mongodb
