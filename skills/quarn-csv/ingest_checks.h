// The CSV-specific pieces of ingest: mapping a concept path back to its
// CSV file, and comparing a concept's Columns section with a header row.
#ifndef QUARN_CSV_INGEST_CHECKS_H_
#define QUARN_CSV_INGEST_CHECKS_H_

#include <string>
#include <string_view>
#include <vector>

namespace quarn::csv {

// tables/sales/2024.md gives sales/2024.csv.
std::string csvAssetPath(std::string_view concept_path);

// Whether the Columns section (any heading level) names exactly the header
// cells, trimmed, in order.
bool columnsMatch(std::string_view body, const std::vector<std::string>& header);

}  // namespace quarn::csv

#endif  // QUARN_CSV_INGEST_CHECKS_H_
