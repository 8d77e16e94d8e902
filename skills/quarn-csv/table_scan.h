// One pass over a CSV file that yields everything a table concept says
// about it: the header, the column types (from the first 1000 data rows),
// and on request the column profiles and the first sample rows. Memory
// grows with the distinct values of the profiled columns and with the
// sample, not with the number of rows.
//
// A large file is cut into byte ranges that are parsed and folded on all
// cores. Where a record starts is decided by the parity of the double
// quotes before it (a quoted field that spans lines keeps the parity odd),
// so every range holds whole records; the ranges' states then merge in
// file order into exactly what one pass from start to end gives, the
// first parse error of the file included.
#ifndef QUARN_CSV_TABLE_SCAN_H_
#define QUARN_CSV_TABLE_SCAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "quarn/profile.h"
#include "quarn/status.h"

namespace quarn::csv {

struct ScanOptions {
  bool profile = false;
  bool keep_profiles = false;  // also return the profiles, not only their section
  int64_t sample = 0;      // rows to keep; 0 or less keeps none
  size_t chunk_bytes = 0;  // size of the parallel ranges; 0 picks one from the file size
  // Input parsed between two folds of the values gathered by hash part;
  // 0 picks the default.
  size_t round_bytes = 0;
};

struct TableScan {
  std::vector<std::string> header;
  std::vector<std::string> types;
  // The Data Profile text, when asked and the header is not empty.
  std::string profile_section;
  std::vector<ColumnProfile> profiles;  // with keep_profiles
  std::vector<std::vector<std::string>> sample;
  int64_t rows = 0;
};

// The cores this process may run on.
size_t UsableCores();

// Whether ScanTable parses the file on several threads.
bool IsLargeTable(const std::string& path);

// A parse error anywhere in the file fails the whole scan.
Result<TableScan> ScanTable(const std::string& path, const ScanOptions& options);
// threads above 1 parses the text in ranges on that many threads, as
// large files are.
Result<TableScan> ScanTableText(std::string text, const ScanOptions& options, size_t threads = 1);

}  // namespace quarn::csv

#endif  // QUARN_CSV_TABLE_SCAN_H_
