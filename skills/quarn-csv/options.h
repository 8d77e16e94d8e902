// The working commands of quarn-csv: the options each one runs with, its
// entry point (returning the exit status) and its command-line front end.
#ifndef QUARN_CSV_OPTIONS_H_
#define QUARN_CSV_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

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

// Parse the arguments after the command word, check the required flags
// (exiting on failure) and run the command; return its exit status.
int runProduce(const std::vector<std::string>& args);
int runIngest(const std::vector<std::string>& args);

}  // namespace quarn::csv

#endif  // QUARN_CSV_OPTIONS_H_
