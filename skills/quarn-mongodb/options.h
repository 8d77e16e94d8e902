// The values of the produce and ingest command lines, after parsing and
// the MONGODB_URI fallback, and the two commands that take them.
#ifndef QUARN_MONGODB_OPTIONS_H_
#define QUARN_MONGODB_OPTIONS_H_

#include <cstdint>
#include <string>

namespace quarn::mongodb {

struct ProduceOptions {
  std::string uri, db, out, collections;
  int64_t sample;
};

struct IngestOptions {
  std::string uri, db, bundle;
  bool sync;
};

int Produce(const ProduceOptions&);
int Ingest(const IngestOptions&);

}  // namespace quarn::mongodb

#endif  // QUARN_MONGODB_OPTIONS_H_
