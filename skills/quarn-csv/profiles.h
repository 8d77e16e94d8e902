// Per-column data profiles of CSV tables: counts, distinct values, minimum
// and maximum, the semantic type and, for up to 12 distinct values, the
// enumerated values. Folded one cell at a time so that files of any length
// stream through in bounded memory (the distinct values aside).
#ifndef QUARN_CSV_PROFILES_H_
#define QUARN_CSV_PROFILES_H_

#include <cstdint>
#include <memory>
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

// The profile state of one column. It holds two counters and a pointer
// until the column's first non-empty cell, and then grows with the
// distinct values seen, so that a table of a million columns costs little
// more than its cells. States of disjoint parts of a file, each fed its
// cells in file order, merge into the state of the whole file.
class ColumnState {
 public:
  explicit ColumnState(bool numeric = false);
  ColumnState(ColumnState&&) noexcept;
  ColumnState& operator=(ColumnState&&) noexcept;
  ~ColumnState();

  // The part of the file the next cells come from; parts are numbered in
  // file order, and one state sees its parts in increasing order.
  void SetPart(uint32_t part) { part_ = part; }

  // One data row's raw cell of this column.
  Status Add(std::string_view raw_cell);
  // The cells of consecutive rows, in row order; the same as Add on each,
  // with the set lookups of a few cells overlapped.
  Status AddCells(const std::string_view* raw_cells, size_t n);
  // As AddCells, except that each non-empty value is appended with its
  // hash to spill[DistinctSet::PartOf(hash)] (see SpillRecord) instead of
  // entering this state's distinct set and semantic tally: a column of
  // mostly distinct values parsed on several threads is gathered by hash
  // part, and each part folded into one shared set by FoldSpilled.
  void AddCellsSpilled(const std::string_view* raw_cells, size_t n, std::string* spill);
  // Takes the column's distinct set and the semantic tally of its values,
  // both made by FoldSpilled from everything this state spilled.
  void AdoptDistinct(DistinctSet&& set, const SemanticTally& tally);
  // A data row that has no cell for this column.
  void AddMissing() { ++null_; }

  // Folds in the state of other parts of the file (of the same column).
  // Without distinct, other keeps its distinct values (when this state
  // had values of its own), to be merged part by part with the set's
  // AbsorbPart.
  void Merge(ColumnState&& other, bool distinct = true);
  // The set of distinct values; null before the first value.
  DistinctSet* distinct();

  ColumnProfile Finish(std::string name) const;
  // Whether Finish would name a semantic type.
  bool HasSemantic() const;

  // After the first part of a file, expects the rest to hold about parts
  // times as many values: a column whose values were nearly all distinct
  // sizes its set for that, sparing the rehashes of growing to it.
  void ExpectMoreParts(double parts);

 private:
  struct Values;
  Values& values();
  Status AddTrimmed(std::string_view v, uint64_t hash);
  void CountValue(Values& vals, std::string_view v);

  int64_t non_null_ = 0;
  int64_t null_ = 0;
  std::unique_ptr<Values> values_;  // made at the first non-empty cell
  uint32_t part_ = 0;
  bool numeric_;
};

// Adds the values of spill, records of part p appended by AddCellsSpilled,
// to part p of set (which must be split) and tallies their semantic tests;
// adds the number of values to *values.
Status FoldSpilled(std::string_view spill, size_t p, DistinctSet& set, SemanticTally& tally,
                   int64_t* values);

// The type "integer" or "number" makes a column numeric.
bool IsNumericType(std::string_view type);

std::vector<ColumnProfile> columnProfiles(const std::vector<std::string>& header,
                                          const std::vector<std::vector<std::string>>& rows,
                                          const std::vector<std::string>& types);

// The float reading of a numeric cell, with a fast path for plain decimals.
bool ParseNumericCell(std::string_view v, double* out);

}  // namespace quarn::csv

#endif  // QUARN_CSV_PROFILES_H_
