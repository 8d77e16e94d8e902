// A small RAII layer over the MongoDB C driver: one client per command,
// created from the connection string alone, and the few server operations
// the commands need, all bounded by the run's one deadline. Error texts
// never hold the connection string's credentials.
#ifndef QUARN_MONGODB_MONGO_CLIENT_H_
#define QUARN_MONGODB_MONGO_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference.h"
#include "quarn/status.h"

struct _mongoc_client_t;

namespace quarn::mongodb {

// The one deadline shared by every server operation of a run.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds budget)
      : end_(std::chrono::steady_clock::now() + budget) {}
  // Milliseconds left, at least 1 so that a time-out option never means
  // "no time-out"; check expired() first.
  int32_t RemainingMs() const;
  bool expired() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

inline constexpr std::chrono::seconds kRunDeadline{30};

// Initialises the driver for the life of the object and routes its log
// lines away from standard output, which holds only the commands' lines.
class DriverScope {
 public:
  DriverScope();
  ~DriverScope();
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;
};

// A connected client; destroying it disconnects (ending the sessions).
class Client {
 public:
  Client(_mongoc_client_t* raw, std::string uri) : raw_(raw), uri_(std::move(uri)) {}
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  _mongoc_client_t* raw() const { return raw_; }
  // The connection string, for scrubbing error texts.
  const std::string& uri() const { return uri_; }
  // Disconnects now; later calls do nothing.
  void disconnect();

 private:
  _mongoc_client_t* raw_;
  std::string uri_;
};

// Builds the client from the connection string and proves the connection
// with a ping on "admin"; here unreachable servers, refused logins and
// unparseable strings surface.
Result<std::unique_ptr<Client>> connect(const Deadline& deadline, const std::string& uri);

// The names of every collection of the database.
Result<std::vector<std::string>> ListCollectionNames(Client& client, const Deadline& deadline,
                                                     const std::string& db);

// The first documents of a collection in natural order: limit 0 reads
// all, a negative limit at most |limit| in a single batch.
Result<std::vector<SampledDoc>> sampleCollection(Client& client, const Deadline& deadline,
                                                 const std::string& db,
                                                 const std::string& collection, int64_t limit);

// Creates an empty collection with default options.
Status CreateCollection(Client& client, const Deadline& deadline, const std::string& db,
                        const std::string& name);

}  // namespace quarn::mongodb

#endif  // QUARN_MONGODB_MONGO_CLIENT_H_
