// Flag values of the two commands.
#ifndef QUARN_CSV_OPTIONS_H_
#define QUARN_CSV_OPTIONS_H_

#include <cstdint>
#include <string>

namespace quarn::csv {

struct ProduceOptions {
  std::string dir, out;
  int64_t sample;
  bool profile;
};

struct IngestOptions {
  std::string dir, bundle;
  bool sync;
};

int Produce(const ProduceOptions&);
int Ingest(const IngestOptions&);

}  // namespace quarn::csv

#endif  // QUARN_CSV_OPTIONS_H_
