// Per-column data profiles of CSV tables: counts, distinct values, minimum
// and maximum, the semantic type and, for up to 12 distinct values, the
// enumerated values. Folded one cell at a time so that files of any length
// stream through in bounded memory (the distinct values aside).
#ifndef QUARN_CSV_PROFILES_H_
#define QUARN_CSV_PROFILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "distinct_set.h"
#include "quarn/profile.h"
#include "quarn/semantic_type.h"
#include "quarn/status.h"

namespace quarn::csv {

// Columns with up to this many distinct values list them.
inline constexpr int64_t kMaxEnumerated = 12;

class ColumnState {
 public:
  ColumnState(std::string name, bool numeric) : name_(std::move(name)), numeric_(numeric) {}

  // One data row's raw cell of this column.
  Status Add(std::string_view raw_cell);
  // The cells of consecutive rows, in row order; the same as Add on each,
  // with the set lookups of a few cells overlapped.
  Status AddCells(const std::string_view* raw_cells, size_t n);
  // A data row that has no cell for this column.
  void AddMissing() { ++null_; }

  ColumnProfile Finish() const;

  // Expects about n distinct values.
  void ReserveDistinct(size_t n) { distinct_.Reserve(n); }

 private:
  Status AddTrimmed(std::string_view v, uint64_t hash);

  std::string name_;
  bool numeric_;
  int64_t non_null_ = 0;
  int64_t null_ = 0;
  DistinctSet distinct_;
  SemanticTally semantic_;
  bool has_num_ = false;
  double min_num_ = 0, max_num_ = 0;
  bool has_text_ = false;
  std::string min_text_, max_text_;
};

// The type "integer" or "number" makes a column numeric.
bool IsNumericType(std::string_view type);

std::vector<ColumnProfile> columnProfiles(const std::vector<std::string>& header,
                                          const std::vector<std::vector<std::string>>& rows,
                                          const std::vector<std::string>& types);

// The float reading of a numeric cell, with a fast path for plain decimals.
bool ParseNumericCell(std::string_view v, double* out);

}  // namespace quarn::csv

#endif  // QUARN_CSV_PROFILES_H_
