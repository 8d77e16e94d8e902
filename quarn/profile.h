// The Data Profile and Sample sections of tabular concepts, and the cell
// sanitiser every Markdown table writer of the system shares.
#ifndef QUARN_PROFILE_H_
#define QUARN_PROFILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Per-column statistics, already computed and formatted by the producer.
struct ColumnProfile {
  std::string Column;
  int64_t NonNull = 0;
  int64_t Null = 0;
  int64_t Distinct = 0;
  std::string Min;
  std::string Max;
  std::string Semantic;             // semantic type name or empty
  std::vector<std::string> Values;  // enumerated values, empty when not enumerated
  bool operator==(const ColumnProfile&) const = default;
};

// Flattens line breaks to spaces, escapes "|" and trims, so that the text
// fits one pipe-table cell.
std::string SanitizeCell(std::string_view s);

// The statistics table (with a Semantic column when any profile has one)
// and, when any profile enumerates values, the "Values:" block.
std::string RenderProfileSection(const std::vector<ColumnProfile>& profiles);

// RenderProfileSection one profile at a time, for tables too wide to hold
// all their profiles at once. Whether the table has a Semantic column must
// be known before the first row.
class ProfileSectionWriter {
 public:
  explicit ProfileSectionWriter(bool semantic_column);
  void Add(const ColumnProfile& profile);
  std::string Finish() &&;

 private:
  bool semantic_;
  std::string table_;
  std::string values_;  // the "Values:" lines so far
};

// A pipe table of the given rows, cut or padded to the header's width.
// No headers give the empty text.
std::string RenderSampleSection(const std::vector<std::string>& headers,
                                const std::vector<std::vector<std::string>>& rows);

}  // namespace quarn

#endif  // QUARN_PROFILE_H_
