// The working commands of quarn-graphql: the options each one runs with, its
// entry point (returning the exit status) and its command-line front end.
#ifndef QUARN_GRAPHQL_OPTIONS_H_
#define QUARN_GRAPHQL_OPTIONS_H_

#include <string>
#include <vector>

namespace quarn::graphql {

struct ProduceOptions {
  std::string schema;  // path to the GraphQL SDL file
  std::string out;  // output bundle directory
};

struct IngestOptions {
  std::string schema;     // path to the GraphQL SDL file
  std::string bundle;  // existing bundle directory
  bool sync = false;   // write descriptions back to .quarn-metadata.yaml
};

int Produce(const ProduceOptions& options);
int Ingest(const IngestOptions& options);

// Parse the arguments after the command word, check the required flags
// (exiting on failure) and run the command; return its exit status.
int runProduce(const std::vector<std::string>& args);
int runIngest(const std::vector<std::string>& args);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_OPTIONS_H_
