// The working commands of quarn-mongodb: the options each one runs with,
// its entry point (returning the exit status) and its command-line front end.
#ifndef QUARN_MONGODB_OPTIONS_H_
#define QUARN_MONGODB_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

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

// Parse the arguments after the command word, check the required values
// (exiting on failure) and run the command; return its exit status.
int runProduce(const std::vector<std::string>& args);
int runIngest(const std::vector<std::string>& args);

}  // namespace quarn::mongodb

#endif  // QUARN_MONGODB_OPTIONS_H_
