// quarn-mongodb: documents the collections of one MongoDB database by
// sampling documents, and checks a bundle against the database.
#include <bson/bson.h>

#include <cstdlib>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/oom.h"
#include "uri.h"

namespace quarn::mongodb {
namespace {

// The connection string reads alike in both commands; the environment
// stands in for an empty -uri.
template <typename Options>
constexpr Flag<Options> UriFlag() {
  return {"uri", &Options::uri, "MongoDB connection URI (or MONGODB_URI env)", kRequired,
          "MongoDB connection URI.", "MONGODB_URI"};
}
template <typename Options>
constexpr Flag<Options> DbFlag() {
  return {"db", &Options::db, "Database name (required)", kRequired};
}

constexpr Flag<ProduceOptions> kProduceFlags[] = {
    UriFlag<ProduceOptions>(),
    DbFlag<ProduceOptions>(),
    OutFlag<ProduceOptions>(),
    {"collections", &ProduceOptions::collections, "Comma-separated collections to extract (optional)"},
    {"sample", &ProduceOptions::sample, "Documents to sample per collection for schema inference"},
};

constexpr Flag<IngestOptions> kIngestFlags[] = {
    UriFlag<IngestOptions>(),
    DbFlag<IngestOptions>(),
    BundleFlag<IngestOptions>(),
    {"sync", &IngestOptions::sync, "Create missing collections in the database (structure only)", kOptional,
     "Create missing collections (structure only)."},
};

// The entry points: the connection string comes from -uri or the
// environment before the required flags are checked.
template <const auto& kFlags, auto kRun>
int RunConnected(const Command& command, const std::vector<std::string>& args) {
  auto options = ParseFlagsOrExit(command.name, kFlags, args);
  options.uri = resolveURI(options.uri);
  RequireFlags(command.name, kFlags, options);
  return kRun(options);
}

constexpr CommandFn runProduce = RunConnected<kProduceFlags, Produce>;
constexpr CommandFn runIngest = RunConnected<kIngestFlags, Ingest>;

constexpr std::string_view kListStep = "Failed to list collections: ";

constexpr Command kCommands[] = {
    {"produce", "Create an QUARN bundle from a MongoDB database (samples documents)", kListStep, kProduceFlags,
     runProduce, "Create an QUARN bundle from a MongoDB database by sampling documents."},
    {"ingest", "Verify a bundle against the database; --sync creates missing collections", kListStep,
     kIngestFlags, runIngest},
};

// The driver's allocations end the program with the fatal line when they
// fail, as every other allocation does, instead of aborting.
void* BsonMalloc(size_t n) {
  void* p = std::malloc(n);
  if (p == nullptr && n > 0) FailForOutOfMemory();
  return p;
}
void* BsonCalloc(size_t count, size_t n) {
  void* p = std::calloc(count, n);
  if (p == nullptr && count > 0 && n > 0) FailForOutOfMemory();
  return p;
}
void* BsonRealloc(void* mem, size_t n) {
  void* p = std::realloc(mem, n);
  if (p == nullptr && n > 0) FailForOutOfMemory();
  return p;
}
void* BsonAlignedAlloc(size_t alignment, size_t n) {
  void* p = std::aligned_alloc(alignment, n);
  if (p == nullptr && n > 0) FailForOutOfMemory();
  return p;
}

// The table is positional: malloc, calloc, realloc, free, aligned alloc, then padding. Plain
// std::free suits blocks from all four allocating functions, as they use the C heap. The driver
// initialises itself before main, so blocks may predate this call; libbson's default allocator
// uses the same heap, so they can still be resized and freed afterwards.
void InstallBsonAllocator() {
  static const bson_mem_vtable_t vtable = {
      BsonMalloc, BsonCalloc, BsonRealloc, std::free, BsonAlignedAlloc, {nullptr, nullptr, nullptr}};
  bson_mem_set_vtable(&vtable);
}

constexpr std::string_view kDescription =
    "Produce and ingest QUARN bundles from a MongoDB database by sampling documents "
    "to infer collection schemas.";
constexpr Program kProgram{"quarn-mongodb", kDescription, QUARN_VERSION, kCommands,
                           UsageEnd::kCommands, InstallBsonAllocator};

}  // namespace
}  // namespace quarn::mongodb

int main(int argc, char** argv) { return quarn::RunProgram(quarn::mongodb::kProgram, argc, argv); }
