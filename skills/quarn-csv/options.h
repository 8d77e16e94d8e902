// The working commands of quarn-csv: the options each one runs with and its
// entry point, returning the exit status. main.cc binds the flags to the
// fields.
#ifndef QUARN_CSV_OPTIONS_H_
#define QUARN_CSV_OPTIONS_H_

#include <cstdint>
#include <string>

namespace quarn::csv {

struct ProduceOptions {
  std::string dir;      // directory of CSV files to document
  std::string out;      // output bundle directory
  int64_t sample = 0;   // sample rows to embed per file (0 = none)
  bool profile = false; // embed a per-column Data Profile section
};

struct IngestOptions {
  std::string dir;      // directory of CSV files
  std::string bundle;   // existing bundle directory
  bool sync = false;    // write descriptions back to .quarn-metadata.yaml
};

int Produce(const ProduceOptions& options);
int Ingest(const IngestOptions& options);

}  // namespace quarn::csv

#endif  // QUARN_CSV_OPTIONS_H_
