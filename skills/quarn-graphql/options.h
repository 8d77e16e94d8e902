// The working commands of quarn-graphql: produce and ingest read the GraphQL SDL file
// named by the options' source; each returns the exit status.
#ifndef QUARN_GRAPHQL_OPTIONS_H_
#define QUARN_GRAPHQL_OPTIONS_H_

#include "quarn/ingest_cli.h"
#include "quarn/produce_cli.h"

namespace quarn::graphql {

int Produce(const SourceProduceOptions& options);
int Ingest(const SourceIngestOptions& options);

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_OPTIONS_H_
