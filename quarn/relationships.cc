/*
 * Renders links as sorted bullets and can attach them to a body under a first-level heading. The
 * append function delegates the bullets to the render function and only handles the spacing and
 * heading itself. Both build their result in a new string.
 */
#include "quarn/relationships.h"

#include <algorithm>
#include <tuple>

namespace quarn {

std::string RenderRelationshipsSection(const std::vector<Relationship>& rels) {
  // Sorted by reference, so the entries are not copied.
  std::vector<const Relationship*> sorted;
  sorted.reserve(rels.size());
  size_t size = 0;
  for (const Relationship& r : rels) {
    sorted.push_back(&r);
    // The 8 covers the fixed characters of one bullet: "- ", " [", "](" and ")" with its LF, two
    // each.
    size += r.label.size() + r.text.size() + r.target.size() + 8;
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const Relationship* a, const Relationship* b) {
    return std::tie(a->target, a->label, a->text) < std::tie(b->target, b->label, b->text);
  });
  std::string out;
  out.reserve(size);
  for (const Relationship* r : sorted) {
    out += "- ";
    out += r->label;
    out += " [";
    out += r->text;
    out += "](";
    out += r->target;
    out += ")\n";
  }
  return out;
}

std::string AppendRelationshipsSection(std::string_view body, std::string_view heading,
                                       const std::vector<Relationship>& rels) {
  // Returning before the trimming below keeps the body's trailing LFs.
  if (rels.empty()) return std::string(body);
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  const std::string section = RenderRelationshipsSection(rels);
  std::string out;
  // The 6 is two LFs before the heading, "# ", and two LFs after it.
  out.reserve(body.size() + heading.size() + section.size() + 6);
  if (!body.empty()) {
    out += body;
    out += "\n\n";
  }
  out += "# ";
  out += heading;
  out += "\n\n";
  out += section;
  return out;
}

}  // namespace quarn
