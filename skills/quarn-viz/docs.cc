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

// The lower-cased header cells of a table, name to position; a later
// duplicate wins.
using Header = std::unordered_map<std::string, size_t>;

struct Table {
  Header header;
  std::vector<std::vector<std::string>> rows;
  bool found = false;  // a header row exists

  const std::string& cell(const std::vector<std::string>& row, const std::string& name) const {
    static const std::string empty;
    auto it = header.find(name);
    if (it == header.end() || it->second >= row.size()) return empty;
    return row[it->second];
  }
};

Table readTable(std::string_view section) {
  Table t;
  for (std::string_view raw : Split(section, "\n")) {
    std::string_view line = TrimSpace(raw);
    if (line.empty() || line.front() != '|' || line.back() != '|' ||
        line.find("---") != std::string_view::npos) {
      continue;
    }
    std::vector<std::string> cells = splitTableRow(line);
    if (!t.found) {
      t.found = true;
      for (size_t i = 0; i < cells.size(); ++i) t.header[ToLowerTowardAscii(cells[i])] = i;
      continue;
    }
    t.rows.push_back(std::move(cells));
  }
  return t;
}

// "yes" in any letter case; the long s (U+017F) is a case form of "s".
bool equalsYes(std::string_view s) {
  if (s.size() == 3) return ToLowerAscii(s) == "yes";
  return s.size() == 4 && ToLowerAscii(s.substr(0, 2)) == "ye" && s.substr(2) == "\xc5\xbf";
}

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
  line = TrimSpace(line);
  while (!line.empty() && line.front() == '|') line.remove_prefix(1);
  while (!line.empty() && line.back() == '|') line.remove_suffix(1);
  std::vector<std::string> cells;
  for (std::string_view cell : Split(line, "|")) cells.emplace_back(TrimSpace(cell));
  return cells;
}

std::string renderMarkdown(std::string_view body) {
  std::optional<std::string> html = MarkdownToHtml(body);
  if (!html) return "<pre>" + htmlEscape(body) + "</pre>";
  return std::move(*html);
}

std::vector<Column> parseColumns(std::string_view body) {
  std::optional<std::string> section = GetSectionAny(body, "Columns");
  if (!section) return {};
  Table t = readTable(*section);
  if (!t.header.contains("name")) return {};
  std::vector<Column> out;
  for (const auto& row : t.rows) {
    Column c;
    c.name = t.cell(row, "name");
    if (c.name.empty()) continue;
    c.type = t.cell(row, "type");
    c.pk = equalsYes(t.cell(row, "primary key"));
    c.nullable = equalsYes(t.cell(row, "nullable"));
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<ProfileRow> parseProfile(std::string_view body) {
  std::optional<std::string> section = GetSection(body, "Data Profile");
  if (!section) return {};
  Table t = readTable(*section);
  if (!t.header.contains("column")) return {};
  std::vector<ProfileRow> out;
  for (const auto& row : t.rows) {
    ProfileRow p;
    p.column = t.cell(row, "column");
    if (p.column.empty()) continue;
    p.non_null = readCount(t.cell(row, "non-null"));
    p.null = readCount(t.cell(row, "null"));
    p.distinct = readCount(t.cell(row, "distinct"));
    p.min = t.cell(row, "min");
    p.max = t.cell(row, "max");
    p.semantic = t.cell(row, "semantic");
    out.push_back(std::move(p));
  }
  return out;
}

std::map<std::string, Doc> buildDocs(const Model& model) {
  std::unordered_map<std::string, std::set<std::string>> fk_columns;
  for (const Edge& e : model.edges) {
    if (e.relation == "references" && !e.label.empty()) fk_columns[e.source].insert(e.label);
  }
  const std::time_t now = std::time(nullptr);
  std::map<std::string, Doc> docs;
  for (const auto& [id, concept_doc] : model.concepts) {
    const Frontmatter& fm = concept_doc.frontmatter;
    Doc d;
    d.columns = parseColumns(concept_doc.body);
    if (auto it = fk_columns.find(id); it != fk_columns.end()) {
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
