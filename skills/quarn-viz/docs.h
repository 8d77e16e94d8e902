// Reader documents: per concept the header facts, the body as HTML and the
// Columns and Data Profile tables in structured form, as the viewer's reader
// pane shows them.
#ifndef QUARN_VIZ_DOCS_H_
#define QUARN_VIZ_DOCS_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace quarn::viz {

struct Column {
  std::string name;
  std::string type;
  bool pk = false;
  bool fk = false;  // label of a "references" crosslink from the concept
  bool nullable = false;
};

struct ProfileRow {
  std::string column;
  int64_t non_null = 0;
  int64_t null = 0;
  int64_t distinct = 0;
  std::string min;
  std::string max;
  std::string semantic;
};

struct Doc {
  std::string title;
  std::string type;
  std::string description;
  std::string resource;
  std::vector<std::string> tags;
  std::string timestamp;
  std::string trust_tier;
  std::string status;
  bool is_stale = false;
  std::string body_html;
  std::vector<Column> columns;
  std::vector<ProfileRow> profile;
};

// One Doc per entry of the model's concepts, keyed by concept id.
std::map<std::string, Doc> buildDocs(const Model& model);

// The body as HTML (see markdown.h for the rules the HTML keeps); when the
// parser fails, the body escaped inside a pre element.
std::string renderMarkdown(std::string_view body);

std::vector<Column> parseColumns(std::string_view body);
std::vector<ProfileRow> parseProfile(std::string_view body);

// Cells of a pipe-table row: trimmed, outer bars stripped, split at every
// bar (an escaped bar splits too), each cell trimmed.
std::vector<std::string> splitTableRow(std::string_view line);

// "&", "<" and ">" as character references; invalid UTF-8 as U+FFFD.
std::string htmlEscape(std::string_view text);

inline const std::string& firstNonEmpty(const std::string& a, const std::string& b) {
  return a.empty() ? b : a;
}

}  // namespace quarn::viz

#endif  // QUARN_VIZ_DOCS_H_
