// The working commands of quarn-openapi: produce and ingest read the OpenAPI/Swagger spec file
// named by the options' source; each returns the exit status.
#ifndef QUARN_OPENAPI_OPTIONS_H_
#define QUARN_OPENAPI_OPTIONS_H_

#include "quarn/ingest_cli.h"
#include "quarn/produce_cli.h"

namespace quarn::openapi {

int Produce(const SourceProduceOptions& options);
int Ingest(const SourceIngestOptions& options);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_OPTIONS_H_
