// The working commands of quarn-openapi: the options each one runs with and its
// entry point, returning the exit status. main.cc binds the flags to the
// fields.
#ifndef QUARN_OPENAPI_OPTIONS_H_
#define QUARN_OPENAPI_OPTIONS_H_

#include <string>

namespace quarn::openapi {

struct ProduceOptions {
  std::string spec;  // path to the OpenAPI/Swagger spec file
  std::string out;  // output bundle directory
};

struct IngestOptions {
  std::string spec;     // path to the OpenAPI/Swagger spec file
  std::string bundle;  // existing bundle directory
  bool sync = false;   // write descriptions back to .quarn-metadata.yaml
};

int Produce(const ProduceOptions& options);
int Ingest(const IngestOptions& options);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_OPTIONS_H_
