// quarn-mongodb: documents the collections of one MongoDB database by
// sampling documents, and checks a bundle against the database.
#include <bson/bson.h>

#include <cstdio>
#include <cstdlib>

#include "options.h"
#include "quarn/cli.h"
#include "quarn/oom.h"
#include "quarn/schema.h"

#ifndef QUARN_VERSION
// Fallback for builds that do not define the version themselves.
#define QUARN_VERSION "dev"
#endif

namespace {

void printUsage() {
  std::fputs(
      "Usage: quarn-mongodb <command> [options]\n"
      "Commands:\n"
      "  produce  - Create an QUARN bundle from a MongoDB database (samples documents)\n"
      "  ingest   - Verify a bundle against the database; --sync creates missing collections\n",
      stdout);
}

// Describes the commands as data; the parsing itself is done by runProduce and runIngest. The
// defaults are repeated here as text, so "100" for sample and "false" for sync have to stay in
// step with the initialisers in ProduceOptions and IngestOptions.
quarn::SkillSchema buildSchema() {
  return {
      .name = "quarn-mongodb",
      .description = "Produce and ingest QUARN bundles from a MongoDB database by sampling documents "
                     "to infer collection schemas.",
      .commands =
          {
              {"produce",
               "Create an QUARN bundle from a MongoDB database by sampling documents.",
               {
                   {"uri", "string", "MongoDB connection URI.", true, "", "MONGODB_URI"},
                   {"db", "string", "Database name.", true, "", ""},
                   {"out", "string", "Output QUARN bundle directory.", true, "", ""},
                   {"collections", "string", "Comma-separated collections to extract (optional).", false,
                    "", ""},
                   {"sample", "int", "Documents to sample per collection for schema inference.", false,
                    "100", ""},
               }},
              {"ingest",
               "Verify a bundle against the database; --sync creates missing collections.",
               {
                   {"uri", "string", "MongoDB connection URI.", true, "", "MONGODB_URI"},
                   {"db", "string", "Database name.", true, "", ""},
                   {"bundle", "string", "Path to existing QUARN bundle directory.", true, "", ""},
                   {"sync", "bool", "Create missing collections (structure only).", false, "false", ""},
               }},
              {"schema", "Print this skill's machine-readable JSON self-description.", {}},
          },
  };
}

// The driver's allocations end the program with the fatal line when they
// fail, as every other allocation does, instead of aborting.
void* BsonMalloc(size_t n) {
  // A null result counts as failure only for a non-zero size, because malloc(0) may return null
  // legitimately.
  void* p = std::malloc(n);
  if (p == nullptr && n > 0) quarn::FailForOutOfMemory();
  return p;
}
void* BsonCalloc(size_t count, size_t n) {
  // Calloc also returns null when count * n overflows, so that case ends the program too. If
  // either factor is zero, null is a valid answer.
  void* p = std::calloc(count, n);
  if (p == nullptr && count > 0 && n > 0) quarn::FailForOutOfMemory();
  return p;
}
void* BsonRealloc(void* mem, size_t n) {
  // A size of zero may free the block and return null, which is not a failure.
  void* p = std::realloc(mem, n);
  if (p == nullptr && n > 0) quarn::FailForOutOfMemory();
  return p;
}
void* BsonAlignedAlloc(size_t alignment, size_t n) {
  void* p = std::aligned_alloc(alignment, n);
  if (p == nullptr && n > 0) quarn::FailForOutOfMemory();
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

}  // namespace

int main(int argc, char** argv) {
  // Installed ahead of the driver's allocator, whose functions rely on quarn::FailForOutOfMemory.
  // The text given for both commands is the one Produce and Ingest put before a failed listing, so
  // a change of wording belongs in all three places.
  quarn::InstallOutOfMemoryHandler(argc, argv, {{"produce", "Failed to list collections: "}, {"ingest", "Failed to list collections: "}});
  InstallBsonAllocator();
  // Maps each command word to its front end, which returns the exit status. A new command needs an
  // entry here as well as in buildSchema and printUsage.
  const quarn::Program program{
      .version = QUARN_VERSION,
      .print_usage = printUsage,
      .build_schema = buildSchema,
      .commands = {{"produce", quarn::mongodb::runProduce}, {"ingest", quarn::mongodb::runIngest}},
  };
  // Drops the program name: for "quarn-mongodb ingest -sync", argc is 3 and two arguments are
  // passed on, starting at "ingest".
  return quarn::RunProgram(program, argc - 1, argv + 1);
}
