// The working commands of quarn-mongodb: the options each one runs with and its
// entry point, returning the exit status. main.cc binds the flags to the
// fields.
#ifndef QUARN_MONGODB_OPTIONS_H_
#define QUARN_MONGODB_OPTIONS_H_

#include <cstdint>
#include <string>

namespace quarn::mongodb {

struct ProduceOptions {
  std::string uri;          // connection string: -uri, else MONGODB_URI
  std::string db;           // database name
  std::string out;          // output bundle directory
  std::string collections;  // comma-separated names to describe; empty: all
  int64_t sample = 100;     // documents to sample per collection
};

struct IngestOptions {
  std::string uri;     // connection string: -uri, else MONGODB_URI
  std::string db;      // database name
  std::string bundle;  // existing bundle directory
  bool sync = false;   // create the collections the database lacks
};

int Produce(const ProduceOptions& options);
int Ingest(const IngestOptions& options);

}  // namespace quarn::mongodb

#endif  // QUARN_MONGODB_OPTIONS_H_
