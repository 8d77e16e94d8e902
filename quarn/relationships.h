// The Relationships section of a concept body: one bullet per link from the
// concept to another, "- label [text](target)", sorted so that regenerated
// bodies are identical run after run.
#ifndef QUARN_RELATIONSHIPS_H_
#define QUARN_RELATIONSHIPS_H_

#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct Relationship {
  std::string label;   // relation word before the link, such as "references"
  std::string target;  // link target, a bundle-root path like "/schemas/Pet.md"
  std::string text;    // link text, normally the target's name
  bool operator==(const Relationship&) const = default;
};

// The bullet lines, each ending in LF, sorted by target, label, then text;
// duplicates are kept and nothing is escaped. No relationships give "".
std::string RenderRelationshipsSection(const std::vector<Relationship>& rels);

// Appends "# heading", a blank line and the bullet lines after exactly one
// blank line. Without relationships the body is returned as it is. An
// existing section of the same name is not looked for.
std::string AppendRelationshipsSection(std::string_view body, std::string_view heading,
                                       const std::vector<Relationship>& rels);

}  // namespace quarn

#endif  // QUARN_RELATIONSHIPS_H_
