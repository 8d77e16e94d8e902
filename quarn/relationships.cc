#include "quarn/relationships.h"

#include <algorithm>
#include <tuple>

namespace quarn {

std::string RenderRelationshipsSection(const std::vector<Relationship>& rels) {
  std::vector<Relationship> sorted = rels;
  std::sort(sorted.begin(), sorted.end(), [](const Relationship& a, const Relationship& b) {
    return std::tie(a.target, a.label, a.text) < std::tie(b.target, b.label, b.text);
  });
  std::string out;
  for (const Relationship& r : sorted) {
    out += "- " + r.label + " [" + r.text + "](" + r.target + ")\n";
  }
  return out;
}

std::string AppendRelationshipsSection(std::string_view body, std::string_view heading,
                                       const std::vector<Relationship>& rels) {
  if (rels.empty()) return std::string(body);
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  std::string out;
  if (!body.empty()) {
    out += body;
    out += "\n\n";
  }
  out += "# ";
  out += heading;
  out += "\n\n";
  out += RenderRelationshipsSection(rels);
  return out;
}

}  // namespace quarn
