// A streaming reader of RFC 4180 CSV: comma-separated, double-quoted fields
// that may hold commas, line breaks and doubled quotes, records of any
// length, empty lines skipped, strict quoting with line and column in the
// error text.
#ifndef QUARN_CSV_CSV_READER_H_
#define QUARN_CSV_CSV_READER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/status.h"

namespace quarn::csv {

class CsvReader {
 public:
  CsvReader() = default;
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The open error is the system's, naming the path.
  Status Open(const std::string& path);
  // Reads from text instead of a file (for tests and small inputs).
  void OpenText(std::string text);

  // Reads the next record; false at the end of the input. The views stay
  // valid until the next call.
  Result<bool> Next(std::vector<std::string_view>* fields);

 private:
  // One physical line with its LF (CR LF folded to LF, a CR before the end
  // of input dropped); false when nothing is left.
  Result<bool> ReadLine(std::string_view* line);
  Result<bool> Fill();
  Error ParseError(int64_t start_line, int64_t line, int64_t column, bool bare) const;

  int fd_ = -1;
  std::string path_;
  std::string buf_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  int64_t num_line_ = 0;
  std::string record_;
  std::vector<size_t> ends_;
};

// The whole file as a header and data rows; an empty file gives an empty
// header and no rows.
struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};
Result<CsvTable> readCSV(const std::string& path);
Result<CsvTable> ParseCSVText(std::string text);

}  // namespace quarn::csv

#endif  // QUARN_CSV_CSV_READER_H_
