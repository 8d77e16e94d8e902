// The CSV table scan on any text, with and without profiles and samples:
// scanning on one thread and on several gives the same header, column
// types, profiles, sample rows and row count, or the same error; and the
// scan agrees with reading the whole table (same header, same row count,
// both fail or neither).
#include <cstddef>
#include <cstdint>
#include <string>

#include "csv_reader.h"
#include "fuzz_check.h"
#include "table_scan.h"

namespace {

using quarn::csv::ScanOptions;
using quarn::csv::TableScan;
using quarn::fuzz::Escaped;

bool SameScan(const quarn::Result<TableScan>& a, const quarn::Result<TableScan>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error().message == b.error().message;
  return a->header == b->header && a->types == b->types && a->profiles == b->profiles &&
         a->sample == b->sample && a->rows == b->rows;
}

// The scan of text on the given number of threads. This is the one place
// that names the scan's parallelism, so that a change of how the scan is
// split (a thread count, a chunk size) is made here.
// Several threads get ranges of a few bytes, so that short inputs are cut
// inside quoted fields and records as large files are.
quarn::Result<TableScan> Scan(const std::string& text, ScanOptions options, size_t threads) {
  if (threads > 1) options.chunk_bytes = 1 + text.size() / (2 * threads);
  return quarn::csv::ScanTableText(text, options, threads);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarn::fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  ScanOptions options;
  options.profile = mode & 1;
  options.sample = (mode >> 1) % 4;
  const size_t threads = 2 + (mode >> 3) % 3;
  const std::string text(in.Rest());

  quarn::Result<TableScan> one = Scan(text, options, 1);
  quarn::Result<TableScan> several = Scan(text, options, threads);
  FUZZ_CHECK(SameScan(one, several), "threads " + std::to_string(threads) + "\n" + Escaped(text));

  quarn::Result<quarn::csv::CsvTable> table = quarn::csv::ParseCSVText(text);
  FUZZ_CHECK(table.has_value() == one.has_value(), Escaped(text));
  if (table) {
    FUZZ_CHECK(table->header == one->header, Escaped(text));
    FUZZ_CHECK(static_cast<int64_t>(table->rows.size()) == one->rows, Escaped(text));
    FUZZ_CHECK(one->types.size() == one->header.size(), Escaped(text));
    FUZZ_CHECK(static_cast<int64_t>(one->sample.size()) <= options.sample, Escaped(text));
  }
  return 0;
}
