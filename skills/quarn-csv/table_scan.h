// One pass over a CSV file that yields everything a table concept says
// about it: the header, the column types (from the first 1000 data rows,
// kept until the types are known), and on request the column profiles and
// the first sample rows. Memory grows with the distinct values of the
// profiled columns and with the sample, not with the number of rows.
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
  int64_t sample = 0;  // rows to keep; 0 or less keeps none
};

struct TableScan {
  std::vector<std::string> header;
  std::vector<std::string> types;
  std::vector<ColumnProfile> profiles;  // filled when asked and the header is not empty
  std::vector<std::vector<std::string>> sample;
  int64_t rows = 0;
};

// Whether ScanTable folds the file's columns on several threads.
bool IsLargeTable(const std::string& path);

// A parse error anywhere in the file fails the whole scan.
Result<TableScan> ScanTable(const std::string& path, const ScanOptions& options);
// threads above 1 folds the columns in parallel, as large files do.
Result<TableScan> ScanTableText(std::string text, const ScanOptions& options, size_t threads = 1);

}  // namespace quarn::csv

#endif  // QUARN_CSV_TABLE_SCAN_H_
