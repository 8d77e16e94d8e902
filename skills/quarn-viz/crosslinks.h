// Typed cross-links between concepts, read from the Markdown links of their
// bodies, and the canonical edge order and node degrees that follow.
#ifndef QUARN_VIZ_CROSSLINKS_H_
#define QUARN_VIZ_CROSSLINKS_H_

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace quarn::viz {

// Adds one "crosslink" edge per distinct (source, target, relation) found in
// the concept bodies, sorts all edges and sets every node's degree.
void addCrossLinks(Model& model);

// The concept id a link target names from the given concept, or "" when the
// target is no bundle link (web address, mail, not a ".md" file); the same
// rule as the bundle scan's, so the page and the lint report agree.
std::string resolveLink(std::string_view source_id, std::string_view target);

// Sorts by kind, relation, source, target, then diff mark.
void sortEdges(std::vector<Edge>& edges);

// Sets every node's degree to the number of edge ends naming its id.
void ComputeDegrees(Model& model);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_CROSSLINKS_H_
