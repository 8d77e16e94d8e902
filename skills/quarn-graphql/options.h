// The working commands of quarn-graphql: the options each one runs with and its
// entry point, returning the exit status. main.cc binds the flags to the
// fields.
#ifndef QUARN_GRAPHQL_OPTIONS_H_
#define QUARN_GRAPHQL_OPTIONS_H_

#include <string>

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

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_OPTIONS_H_
