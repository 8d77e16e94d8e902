/*
 * Renders column profiles and sample rows as Markdown tables. ProfileSectionWriter collects two
 * texts side by side, the table and the value lists, since one Add call can supply both but the
 * lists belong below the whole table; Finish joins them. Text from the data goes through
 * SanitizeCell, so that a line break or a bar in it does not split a row.
 */
#include "quarn/profile.h"

#include <algorithm>

#include "quarn/text.h"

namespace quarn {

std::string SanitizeCell(std::string_view s) {
  // CRLF goes first, so that it becomes one space rather than two: "a\r\nb|c" ends as "a b\|c".
  std::string out = ReplaceAll(s, "\r\n", " ");
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  out = ReplaceAll(out, "|", "\\|");
  return std::string(TrimSpace(out));
}

namespace {

void AppendRow(std::string& out, const std::vector<std::string>& cells) {
  out += "| ";
  out += Join(cells, " | ");
  out += " |\n";
}

}  // namespace

ProfileSectionWriter::ProfileSectionWriter(bool semantic_column) : semantic_(semantic_column) {
  if (semantic_) {
    table_ += "| Column | Non-Null | Null | Distinct | Min | Max | Semantic |\n";
    table_ += "| --- | --- | --- | --- | --- | --- | --- |\n";
  } else {
    table_ += "| Column | Non-Null | Null | Distinct | Min | Max |\n";
    table_ += "| --- | --- | --- | --- | --- | --- |\n";
  }
}

void ProfileSectionWriter::Add(const ColumnProfile& p) {
  std::vector<std::string> cells = {SanitizeCell(p.Column), std::to_string(p.NonNull),
                                    std::to_string(p.Null),  std::to_string(p.Distinct),
                                    SanitizeCell(p.Min),     SanitizeCell(p.Max)};
  if (semantic_) cells.push_back(SanitizeCell(p.Semantic));
  AppendRow(table_, cells);
  if (p.Values.empty()) return;
  std::vector<std::string> sorted = p.Values;
  // Sorted before cleaning, so the order is that of the raw values. With column "status" and
  // values "b" and "a" the line reads "- status ∈ {a, b}".
  std::sort(sorted.begin(), sorted.end());
  for (std::string& v : sorted) v = SanitizeCell(v);
  values_ += "- ";
  values_ += SanitizeCell(p.Column);
  values_ += " \u2208 {";
  values_ += Join(sorted, ", ");
  values_ += "}\n";
}

// Moves the table out, hence callable on an rvalue only; the writer is spent afterwards.
std::string ProfileSectionWriter::Finish() && {
  if (!values_.empty()) {
    table_ += "\nValues:\n";
    table_ += values_;
  }
  return std::move(table_);
}

std::string RenderProfileSection(const std::vector<ColumnProfile>& profiles) {
  // The constructor writes the header, so whether any column has a Semantic must be known before
  // the first Add.
  ProfileSectionWriter writer(std::any_of(profiles.begin(), profiles.end(),
                                          [](const ColumnProfile& p) { return !p.Semantic.empty(); }));
  for (const ColumnProfile& p : profiles) writer.Add(p);
  return std::move(writer).Finish();
}

std::string RenderSampleSection(const std::vector<std::string>& headers,
                                const std::vector<std::vector<std::string>>& rows) {
  if (headers.empty()) return "";
  std::string out;
  std::vector<std::string> cells;
  for (const std::string& h : headers) cells.push_back(SanitizeCell(h));
  AppendRow(out, cells);
  AppendRow(out, std::vector<std::string>(headers.size(), "---"));
  for (const auto& row : rows) {
    for (size_t i = 0; i < headers.size(); ++i) {
      // The header sets the width: a short row is padded with empty cells, and cells beyond the
      // header are ignored.
      cells[i] = i < row.size() ? SanitizeCell(row[i]) : "";
    }
    AppendRow(out, cells);
  }
  return out;
}

}  // namespace quarn
