#include "quarn/profile.h"

#include <algorithm>

#include "quarn/text.h"

namespace quarn {

std::string SanitizeCell(std::string_view s) {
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

std::string RenderProfileSection(const std::vector<ColumnProfile>& profiles) {
  const bool semantic = std::any_of(profiles.begin(), profiles.end(),
                                    [](const ColumnProfile& p) { return !p.Semantic.empty(); });
  const bool values = std::any_of(profiles.begin(), profiles.end(),
                                  [](const ColumnProfile& p) { return !p.Values.empty(); });
  std::string out;
  if (semantic) {
    out += "| Column | Non-Null | Null | Distinct | Min | Max | Semantic |\n";
    out += "| --- | --- | --- | --- | --- | --- | --- |\n";
  } else {
    out += "| Column | Non-Null | Null | Distinct | Min | Max |\n";
    out += "| --- | --- | --- | --- | --- | --- |\n";
  }
  for (const ColumnProfile& p : profiles) {
    std::vector<std::string> cells = {SanitizeCell(p.Column), std::to_string(p.NonNull),
                                      std::to_string(p.Null),  std::to_string(p.Distinct),
                                      SanitizeCell(p.Min),     SanitizeCell(p.Max)};
    if (semantic) cells.push_back(SanitizeCell(p.Semantic));
    AppendRow(out, cells);
  }
  if (values) {
    out += "\nValues:\n";
    for (const ColumnProfile& p : profiles) {
      if (p.Values.empty()) continue;
      std::vector<std::string> sorted = p.Values;
      std::sort(sorted.begin(), sorted.end());
      for (std::string& v : sorted) v = SanitizeCell(v);
      out += "- ";
      out += SanitizeCell(p.Column);
      out += " \u2208 {";
      out += Join(sorted, ", ");
      out += "}\n";
    }
  }
  return out;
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
      cells[i] = i < row.size() ? SanitizeCell(row[i]) : "";
    }
    AppendRow(out, cells);
  }
  return out;
}

}  // namespace quarn
