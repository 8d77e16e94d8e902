// Column typing of CSV tables: each column gets the narrowest of
// "integer", "number", "boolean", "date" that all its non-blank cells of
// the first 1000 data rows pass, else "string".
#ifndef QUARN_CSV_COLUMN_TYPES_H_
#define QUARN_CSV_COLUMN_TYPES_H_

#include <string>
#include <string_view>
#include <vector>

namespace quarn::csv {

// Data rows that decide the types.
inline constexpr size_t kTypeRows = 1000;

// A calendar date, an RFC 3339 date-time, or a date and a time of day with
// seconds, each field range-checked against the calendar.
bool isDate(std::string_view value);

// Folds one column's cells into the candidate types.
class TypeVote {
 public:
  void Add(std::string_view raw_cell);
  std::string Result() const;

 private:
  bool any_ = false;
  bool integer_ = true;
  bool number_ = true;
  bool boolean_ = true;
  bool date_ = true;
};

std::string inferType(const std::vector<std::string>& samples);

std::vector<std::string> columnTypes(const std::vector<std::string>& header,
                                     const std::vector<std::vector<std::string>>& rows);

// The "# Columns" section: one "| name | type |" row per header column.
std::string renderColumns(const std::vector<std::string>& header,
                          const std::vector<std::string>& types);

}  // namespace quarn::csv

#endif  // QUARN_CSV_COLUMN_TYPES_H_
