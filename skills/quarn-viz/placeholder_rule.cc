/*
 * Tells generated filler from real descriptions by trimming the text and matching it against a
 * fixed list of patterns.
 */
#include "placeholder_rule.h"

#include <memory>
#include <vector>

#include <re2/re2.h>

#include "quarn/text.h"

namespace quarn::viz {

bool isPlaceholderDescription(std::string_view desc) {
  // Compiled once, on the first call, and never freed, so no destructor runs at exit.
  static const auto* patterns = [] {
    auto* v = new std::vector<std::unique_ptr<RE2>>;
    for (const char* p : {
             "^SQLite (table|view) .+$", "^MySQL (table|view) .+$", "^PostgreSQL (table|view) .+$",
             "^BigQuery (table|view) .+$", "^MongoDB collection .+$", "^File .+$", "^Directory .+$",
             "^Git file .+$", "^Git directory .+$", "^CSV file .+$", "^API endpoint .+$",
             "^API schema .+$", "^GraphQL (type|query|mutation|subscription) .+$",
             "^No description available$"}) {
      v->push_back(std::make_unique<RE2>(p));
    }
    return v;
  }();
  std::string_view t = TrimSpace(desc);
  if (t.empty()) return true;
  for (const auto& re : *patterns) {
    // Matching is case-sensitive, and ".+" needs text after the prefix: "File orders" matches,
    // "File" alone does not.
    if (RE2::FullMatch(t, *re)) return true;
  }
  return false;
}

}  // namespace quarn::viz
