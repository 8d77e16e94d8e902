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

  // The open error is the system's, naming the path. Reading starts at
  // byte offset, which begins a record after lines line breaks.
  Status Open(const std::string& path, int64_t offset = 0, int64_t lines = 0);
  // Reads from text instead of a file (for tests and small inputs).
  void OpenText(std::string text);
  // Reads the caller's bytes in place (line ends are rewritten); they
  // begin a record after lines line breaks.
  void OpenView(char* data, size_t size, int64_t lines);

  // Byte offset of the first byte not yet consumed, and the lines
  // consumed, after the last record read.
  int64_t Offset() const { return base_ + static_cast<int64_t>(begin_); }
  int64_t Lines() const { return num_line_; }
  // Whether the last error was the input ending inside a quoted field.
  bool EndedInQuotes() const { return ended_in_quotes_; }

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
  std::string buf_;       // owned bytes, for files and OpenText
  char* data_ = nullptr;  // the bytes being read
  int64_t base_ = 0;      // offset of data_[0] in the input
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool ended_in_quotes_ = false;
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
