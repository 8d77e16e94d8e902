/*
 * Builds one Doc per concept by passing its Markdown body to the column parser, the profile parser
 * and the HTML renderer, then adding frontmatter facts and foreign-key flags taken from the
 * model's edges. Both parsers use Table, a forward cursor over one section: the header fixes the
 * column positions once, and each later row is read by position. Missing sections, columns or
 * cells give empty values instead of errors, so buildDocs has no failure path.
 */
#include "docs.h"

#include <ctime>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "markdown.h"
#include "quarn/numbers.h"
#include "quarn/sections.h"
#include "quarn/text.h"
#include "quarn/utf8.h"

namespace quarn::viz {
namespace {

// Cells of a table row as views into the row: trimmed, split at every
// "|", each cell trimmed (the same cells as splitTableRow, without copies).
void splitRowInto(std::string_view line, std::vector<std::string_view>& cells) {
  // The caller's vector is reused from row to row.
  cells.clear();
  line = TrimSpace(line);
  while (!line.empty() && line.front() == '|') line.remove_prefix(1);
  while (!line.empty() && line.back() == '|') line.remove_suffix(1);
  // At least one cell is always pushed, even for an empty line. Inner empty cells are kept: "a||b"
  // gives "a", "" and "b".
  for (size_t start = 0;;) {
    const size_t bar = line.find('|', start);
    cells.push_back(TrimSpace(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) return;
    start = bar + 1;
  }
}

// A table of a section: the first row that looks like a table row is its
// header, every later one a data row. Columns are looked up by their
// lower-cased header text; a later duplicate header cell wins.
class Table {
 public:
  // The largest size_t is never below cells_.size(), so Cell returns "" for an absent column and
  // callers need no check of their own.
  static constexpr size_t kAbsent = static_cast<size_t>(-1);

  // Only a view is kept, so the section text must outlive the table.
  explicit Table(std::string_view section) : section_(section) {}

  // Reads the header; false when the section has no table row at all.
  bool ReadHeader() {
    if (!NextRow()) return false;
    // The map owns its lower-cased names, because the next NextRow overwrites cells_.
    for (size_t i = 0; i < cells_.size(); ++i) header_[ToLowerTowardAscii(cells_[i])] = i;
    return true;
  }

  size_t Position(const std::string& name) const {
    auto it = header_.find(name);
    return it == header_.end() ? kAbsent : it->second;
  }

  // Moves to the next data row; false at the end of the section.
  bool NextRow() {
    // The last line has no newline and still moves pos_ one past the end, which stops the loop.
    // For "a\nb" (size 3) pos_ goes 0, 2, 4.
    while (pos_ <= section_.size()) {
      const size_t lf = section_.find('\n', pos_);
      const std::string_view raw =
          section_.substr(pos_, lf == std::string_view::npos ? std::string_view::npos : lf - pos_);
      pos_ += raw.size() + 1;
      const std::string_view line = TrimSpace(raw);
      // A row needs a bar at both ends. Any line containing "---" is passed over, which drops the
      // separator under the header and also a data row with such a cell.
      if (line.empty() || line.front() != '|' || line.back() != '|' ||
          line.find("---") != std::string_view::npos) {
        continue;
      }
      splitRowInto(line, cells_);
      return true;
    }
    return false;
  }

  std::string_view Cell(size_t position) const {
    return position < cells_.size() ? cells_[position] : std::string_view();
  }

 private:
  std::string_view section_;
  size_t pos_ = 0;
  std::unordered_map<std::string, size_t> header_;
  std::vector<std::string_view> cells_;
};

// "yes" in any letter case; the long s (U+017F) is a case form of "s".
bool equalsYes(std::string_view s) {
  // The long s takes two bytes in UTF-8, so that spelling is four bytes long: "ye" in any case,
  // then C5 BF.
  if (s.size() == 3) return ToLowerAscii(s) == "yes";
  return s.size() == 4 && ToLowerAscii(s.substr(0, 2)) == "ye" && s.substr(2) == "\xc5\xbf";
}

// A number too large for int64_t is clamped by its sign, so 99999999999999999999 becomes the
// maximum; text that is no number, such as "1,204" or an empty cell, counts as 0.
int64_t readCount(std::string_view s) {
  auto v = ParseDecimalInt(s);
  if (v) return *v;
  if (v.error() == NumError::kRange) {
    return !s.empty() && s[0] == '-' ? std::numeric_limits<int64_t>::min()
                                     : std::numeric_limits<int64_t>::max();
  }
  return 0;
}

}  // namespace

// Quotes pass through unchanged, so the result fits element text but not attribute values.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The step is the decoded width, so the loop relies on DecodeRune reporting at least one byte
    // for invalid input too.
    DecodedRune r = DecodeRune(text, i);
    if (r.valid) {
      out.append(text.substr(i, r.width));
    } else {
      AppendUtf8(out, kRuneError);
    }
    i += r.width;
  }
  return out;
}

std::vector<std::string> splitTableRow(std::string_view line) {
  std::vector<std::string_view> views;
  splitRowInto(line, views);
  // Copies the cells, so the result does not depend on the lifetime of the line.
  return std::vector<std::string>(views.begin(), views.end());
}

std::string renderMarkdown(std::string_view body) {
  std::optional<std::string> html = MarkdownToHtml(body);
  if (!html) return "<pre>" + htmlEscape(body) + "</pre>";
  // Without the move the string would be copied, since it is a part of the optional and not the
  // local itself.
  return std::move(*html);
}

std::vector<Column> parseColumns(std::string_view body) {
  // This local owns the text that the Table views, so it must stay in scope while rows are read.
  std::optional<std::string> section = GetSectionAny(body, "Columns");
  if (!section) return {};
  Table t(*section);
  if (!t.ReadHeader()) return {};
  const size_t name = t.Position("name");
  // Only the name column is required; the others read as empty or false when absent.
  if (name == Table::kAbsent) return {};
  const size_t type = t.Position("type");
  const size_t pk = t.Position("primary key");
  const size_t nullable = t.Position("nullable");
  std::vector<Column> out;
  while (t.NextRow()) {
    if (t.Cell(name).empty()) continue;
    Column c;
    c.name = t.Cell(name);
    c.type = t.Cell(type);
    c.pk = equalsYes(t.Cell(pk));
    c.nullable = equalsYes(t.Cell(nullable));
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<ProfileRow> parseProfile(std::string_view body) {
  // Unlike the Columns lookup, this one takes the heading at the second level only.
  std::optional<std::string> section = GetSection(body, "Data Profile");
  if (!section) return {};
  Table t(*section);
  if (!t.ReadHeader()) return {};
  const size_t column = t.Position("column");
  if (column == Table::kAbsent) return {};
  const size_t non_null = t.Position("non-null");
  const size_t null = t.Position("null");
  const size_t distinct = t.Position("distinct");
  const size_t min = t.Position("min");
  const size_t max = t.Position("max");
  const size_t semantic = t.Position("semantic");
  std::vector<ProfileRow> out;
  while (t.NextRow()) {
    // A row without a column name has nothing to attach its figures to.
    if (t.Cell(column).empty()) continue;
    ProfileRow p;
    p.column = t.Cell(column);
    p.non_null = readCount(t.Cell(non_null));
    p.null = readCount(t.Cell(null));
    p.distinct = readCount(t.Cell(distinct));
    p.min = t.Cell(min);
    p.max = t.Cell(max);
    p.semantic = t.Cell(semantic);
    out.push_back(std::move(p));
  }
  return out;
}

std::map<std::string, Doc> buildDocs(const Model& model) {
  // Labels of "references" edges, grouped by source concept. The edge's diff mark is not looked
  // at, so a removed reference still flags its column.
  std::unordered_map<std::string, std::set<std::string>> fk_columns;
  for (const Edge& e : model.edges) {
    if (e.relation == "references" && !e.label.empty()) fk_columns[e.source].insert(e.label);
  }
  // Read once, so every concept is judged stale or not against the same moment.
  const std::time_t now = std::time(nullptr);
  std::map<std::string, Doc> docs;
  for (const auto& [id, concept_doc] : model.concepts) {
    const Frontmatter& fm = concept_doc.frontmatter;
    Doc d;
    d.columns = parseColumns(concept_doc.body);
    if (auto it = fk_columns.find(id); it != fk_columns.end()) {
      // The match is exact, letter case included: the label "customer_id" does not flag a column
      // "Customer_Id".
      for (Column& c : d.columns) c.fk = it->second.contains(c.name);
    }
    d.title = firstNonEmpty(fm.title, id);
    d.type = fm.type;
    d.description = fm.description;
    d.resource = fm.resource;
    d.tags = fm.tags;
    d.timestamp = GetEffectiveTimestamp(fm);
    d.trust_tier = GetTrustTier(fm);
    d.status = fm.status;
    d.is_stale = IsStale(fm, now);
    d.body_html = renderMarkdown(concept_doc.body);
    d.profile = parseProfile(concept_doc.body);
    docs.emplace(id, std::move(d));
  }
  return docs;
}

}  // namespace quarn::viz
