// The bundle as a graph: one node per concept document, per directory that
// holds concepts and for the bundle root, joined by containment edges. The
// node and edge records are, field for field, the page data the viewer reads.
#ifndef QUARN_VIZ_MODEL_H_
#define QUARN_VIZ_MODEL_H_

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quarn/concept_doc.h"
#include "quarn/status.h"

namespace quarn::viz {

inline constexpr std::string_view kRootID = "__root__";

struct Node {
  std::string id;
  std::string kind;  // "concept", "directory" or "root"
  std::string type;
  std::string title;
  std::string description;
  std::string resource;
  std::vector<std::string> tags;
  std::string trust_tier;
  std::string status;
  bool is_stale = false;
  std::string dir;  // parent directory id, "" at the top level
  int64_t degree = 0;
  std::string coverage;  // "placeholder" or "enriched", set by the emitter
  std::string diff;      // "added", "removed" or "changed"
  std::string bundle;    // namespace key of a federated bundle
};

struct Edge {
  std::string source;
  std::string target;
  std::string kind;      // "containment" or "crosslink"
  std::string relation;  // crosslinks only; "" for a plain link
  std::string label;     // foreign-key column of a "references" crosslink
  std::string diff;      // "added" or "removed"
};

struct Model {
  std::string root_id = std::string(kRootID);
  std::string root_title;
  std::vector<Node> nodes;
  std::vector<Edge> edges;
  std::map<std::string, ConceptDoc> concepts;  // concept id to its document
};

// Receives the line of a concept file that could not be read ("quarn-viz:
// skipping <rel>: <error>\n"); the model is built without that file.
using WarnFn = std::function<void(const std::string& line)>;

// Walks the bundle directory and builds its model. Only an error of the walk
// itself (missing bundle, unlistable directory) fails.
Result<Model> BuildModel(const std::string& bundle_dir, const WarnFn& warn);

// The model of concepts given in walk order (id and document): concept
// nodes, the directories holding them, the root and the containment edges.
Model AssembleModel(std::string root_title, std::vector<std::pair<std::string, ConceptDoc>> concepts,
                    std::time_t now);

// Parent directory id of an id: "tables/archive/x" gives "tables/archive",
// a top-level id gives "".
std::string pathDir(std::string_view id);

// Last "/"-separated element of an id.
std::string LastElement(std::string_view id);

// Text of the first line that, trimmed, begins with "#", without its leading
// "#" characters and trimmed again; "" when there is none.
std::string firstHeading(std::string_view body);

// Marks the directory and all its ancestors up to the top level.
void markDirChain(std::set<std::string>& dirs, std::string dir);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_MODEL_H_
