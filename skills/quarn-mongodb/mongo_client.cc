#include "mongo_client.h"

#include <mongoc/mongoc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "uri.h"

namespace quarn::mongodb {
namespace {

struct UriFree {
  void operator()(mongoc_uri_t* p) const { mongoc_uri_destroy(p); }
};
struct DatabaseFree {
  void operator()(mongoc_database_t* p) const { mongoc_database_destroy(p); }
};
struct CollectionFree {
  void operator()(mongoc_collection_t* p) const { mongoc_collection_destroy(p); }
};
struct CursorFree {
  void operator()(mongoc_cursor_t* p) const { mongoc_cursor_destroy(p); }
};
// bson_t carries an alignment attribute that template arguments drop, so
// it gets its own owner instead of a unique_ptr.
class OwnedBson {
 public:
  explicit OwnedBson(bson_t* p) : p_(p) {}
  ~OwnedBson() { bson_destroy(p_); }
  OwnedBson(const OwnedBson&) = delete;
  OwnedBson& operator=(const OwnedBson&) = delete;
  const bson_t* get() const { return p_; }

 private:
  bson_t* p_;
};
using UriPtr = std::unique_ptr<mongoc_uri_t, UriFree>;
using DatabasePtr = std::unique_ptr<mongoc_database_t, DatabaseFree>;
using CollectionPtr = std::unique_ptr<mongoc_collection_t, CollectionFree>;
using CursorPtr = std::unique_ptr<mongoc_cursor_t, CursorFree>;

constexpr const char* kDeadlineText = "operation exceeded the 30-second deadline";

void discardLog(mongoc_log_level_t, const char*, const char*, void*) {}

std::unexpected<Error> driverError(const bson_error_t& error, const std::string& uri) {
  return Fail(RedactCreds(error.message, uri));
}

// Caps a time-out option of the connection string at the time left, so
// that no single network wait outlives the run's deadline. Zero means "no
// time-out" to the driver and is capped as well.
void capTimeout(mongoc_uri_t* uri, const char* option, int32_t fallback, int32_t left) {
  int32_t value = mongoc_uri_get_option_as_int32(uri, option, fallback);
  if (value <= 0 || value > left) mongoc_uri_set_option_as_int32(uri, option, left);
}

// Reads the top-level field names and value types of a document, which
// must be well formed all the way down; false with the error otherwise.
bool decodeDocument(const bson_t* doc, SampledDoc& out, bson_error_t& error) {
  if (!bson_validate_with_error(doc, BSON_VALIDATE_NONE, &error)) return false;
  bson_iter_t it;
  if (!bson_iter_init(&it, doc)) {
    bson_set_error(&error, 0, 0, "document could not be decoded");
    return false;
  }
  while (bson_iter_next(&it)) {
    out[std::string(bson_iter_key(&it), bson_iter_key_len(&it))] =
        static_cast<BsonType>(bson_iter_type(&it));
  }
  return true;
}

// The driver initialises itself when it is loaded, before main, and keeps
// performance counters in a shared-memory file named after the process,
// which only its clean-up at a normal exit removes. A fatal exit skips that
// clean-up, and a later process given the same pid would be warned about
// the stale file on standard error before any handler of ours exists. The
// mapping stays valid without its name, so the name goes at once.
[[gnu::constructor]] void unlinkDriverCounters() {
  const std::string name = "/mongoc-" + std::to_string(getpid());
  shm_unlink(name.c_str());
}

}  // namespace

int32_t Deadline::RemainingMs() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  end_ - std::chrono::steady_clock::now())
                  .count();
  return static_cast<int32_t>(std::clamp<int64_t>(left, 1, INT32_MAX));
}

DriverScope::DriverScope() {
  mongoc_log_set_handler(discardLog, nullptr);
  mongoc_init();
}

DriverScope::~DriverScope() { mongoc_cleanup(); }

Client::~Client() { disconnect(); }

void Client::disconnect() {
  if (raw_ != nullptr) mongoc_client_destroy(raw_);
  raw_ = nullptr;
}

Result<std::unique_ptr<Client>> connect(const Deadline& deadline, const std::string& uri) {
  bson_error_t error;
  UriPtr parsed(mongoc_uri_new_with_error(uri.c_str(), &error));
  if (!parsed) return driverError(error, uri);
  if (deadline.expired()) return Fail(kDeadlineText);
  const int32_t left = deadline.RemainingMs();
  capTimeout(parsed.get(), MONGOC_URI_CONNECTTIMEOUTMS, MONGOC_DEFAULT_CONNECTTIMEOUTMS, left);
  capTimeout(parsed.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS,
             30000, left);
  capTimeout(parsed.get(), MONGOC_URI_SOCKETTIMEOUTMS, MONGOC_DEFAULT_SOCKETTIMEOUTMS, left);

  mongoc_client_t* raw = mongoc_client_new_from_uri_with_error(parsed.get(), &error);
  if (raw == nullptr) return driverError(error, uri);
  auto client = std::make_unique<Client>(raw, uri);
  mongoc_client_set_error_api(raw, MONGOC_ERROR_API_VERSION_2);

  // Creating the client connects nothing; the ping selects a server,
  // authenticates and proves the connection.
  OwnedBson ping(BCON_NEW("ping", BCON_INT32(1)));
  bson_t reply;
  bool ok = mongoc_client_command_simple(raw, "admin", ping.get(),
                                         mongoc_client_get_read_prefs(raw), &reply, &error);
  bson_destroy(&reply);
  if (!ok) return driverError(error, uri);
  if (deadline.expired()) return Fail(kDeadlineText);
  return client;
}

Result<std::vector<std::string>> ListCollectionNames(Client& client, const Deadline& deadline,
                                                     const std::string& db) {
  if (deadline.expired()) return Fail(kDeadlineText);
  DatabasePtr database(mongoc_client_get_database(client.raw(), db.c_str()));
  bson_error_t error;
  char** names = mongoc_database_get_collection_names_with_opts(database.get(), nullptr, &error);
  if (names == nullptr) return driverError(error, client.uri());
  std::vector<std::string> out;
  for (char** p = names; *p != nullptr; ++p) out.emplace_back(*p);
  bson_strfreev(names);
  if (deadline.expired()) return Fail(kDeadlineText);
  return out;
}

Result<std::vector<SampledDoc>> sampleCollection(Client& client, const Deadline& deadline,
                                                 const std::string& db,
                                                 const std::string& collection, int64_t limit) {
  if (deadline.expired()) return Fail(kDeadlineText);
  CollectionPtr coll(mongoc_client_get_collection(client.raw(), db.c_str(), collection.c_str()));
  bson_t filter = BSON_INITIALIZER;
  CursorPtr cursor(mongoc_collection_find_with_opts(coll.get(), &filter, nullptr, nullptr));
  bson_destroy(&filter);
  // A negative limit asks for one batch of at most |limit| documents; the
  // driver negates it, which the most negative value does not survive.
  if (limit == INT64_MIN) limit = -INT64_MAX;
  if (limit != 0) mongoc_cursor_set_limit(cursor.get(), limit);

  std::vector<SampledDoc> docs;
  bson_error_t error;
  const bson_t* doc = nullptr;
  while (mongoc_cursor_next(cursor.get(), &doc)) {
    SampledDoc decoded;
    if (!decodeDocument(doc, decoded, error)) return driverError(error, client.uri());
    docs.push_back(std::move(decoded));
    if (deadline.expired()) return Fail(kDeadlineText);
  }
  if (mongoc_cursor_error(cursor.get(), &error)) return driverError(error, client.uri());
  if (deadline.expired()) return Fail(kDeadlineText);
  return docs;
}

Status CreateCollection(Client& client, const Deadline& deadline, const std::string& db,
                        const std::string& name) {
  if (deadline.expired()) return Fail(kDeadlineText);
  DatabasePtr database(mongoc_client_get_database(client.raw(), db.c_str()));
  bson_error_t error;
  mongoc_collection_t* created =
      mongoc_database_create_collection(database.get(), name.c_str(), nullptr, &error);
  if (created == nullptr) return driverError(error, client.uri());
  mongoc_collection_destroy(created);
  return {};
}

}  // namespace quarn::mongodb
