// The working commands of quarn-csv: the options each one runs with and its
// entry point, returning the exit status. main.cc binds the flags to the
// fields.
#ifndef QUARN_CSV_OPTIONS_H_
#define QUARN_CSV_OPTIONS_H_

#include <cstdint>
#include <string>

#include "quarn/ingest_cli.h"

namespace quarn::csv {

struct ProduceOptions {
  std::string dir;      // directory of CSV files to document
  std::string out;      // output bundle directory
  int64_t sample = 0;   // sample rows to embed per file (0 = none)
  bool profile = false; // embed a per-column Data Profile section
};

int Produce(const ProduceOptions& options);
int Ingest(const SourceIngestOptions& options);  // the source is the directory

}  // namespace quarn::csv

#endif  // QUARN_CSV_OPTIONS_H_
