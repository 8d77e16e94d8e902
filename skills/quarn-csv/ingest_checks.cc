/*
 * Works on strings alone and opens no file: one function turns a concept path into a relative CSV
 * name, the other reads column names from a body's table and demands an exact match.
 */
#include "ingest_checks.h"

#include "quarn/concept_path.h"
#include "quarn/sections.h"
#include "quarn/text.h"

namespace quarn::csv {

std::string csvAssetPath(std::string_view concept_path) {
  if (concept_path.starts_with("tables/")) concept_path.remove_prefix(7);
  return std::string(ConceptIdOf(concept_path)) + ".csv";
}

bool columnsMatch(std::string_view body, const std::vector<std::string>& header) {
  std::optional<std::string> section = GetSectionAny(body, "Columns");
  if (!section) return false;
  std::vector<std::string> names;
  bool header_row = true;
  for (std::string_view line : Split(*section, "\n")) {
    std::string_view t = TrimSpace(line);
    if (t.empty() || t[0] != '|') continue;
    while (!t.empty() && t.front() == '|') t.remove_prefix(1);
    while (!t.empty() && t.back() == '|') t.remove_suffix(1);
    std::vector<std::string_view> cells = Split(t, "|");
    // The first pipe line holds the table's titles, so names come only from later ones; the dash
    // test below drops the separator row.
    if (header_row) {
      header_row = false;
      continue;
    }
    const std::string_view first = TrimSpace(cells[0]);
    if (first.starts_with("---") || first.empty()) continue;
    names.emplace_back(first);
  }
  // Equal counts let one index walk both lists.
  if (names.size() != header.size()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (TrimSpace(header[i]) != names[i]) return false;
  }
  return true;
}

}  // namespace quarn::csv
