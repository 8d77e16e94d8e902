/*
 * Works on models whose edges are already complete, since it compares and renames edges but never
 * reads links. ComputeDiff matches concepts by id and edges by key, then appends what only the
 * older model has. Federate prefixes the ids of each model before merging, so equal ids from
 * different bundles stay apart. Both finish with sortEdges because they append edges out of order.
 */
#include "diff.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "crosslinks.h"
#include "quarn/text.h"

namespace quarn::viz {
namespace {

// The label is left out, so an edge whose label alone differs counts as the same edge. The NUL
// between parts keeps ("ab", "c") and ("a", "bc") from giving one key.
std::string edgeKey(const Edge& e) {
  std::string key = e.kind;
  key += '\0';
  key += e.relation;
  key += '\0';
  key += e.source;
  key += '\0';
  key += e.target;
  return key;
}

}  // namespace

bool conceptChanged(const ConceptDoc& newer, const ConceptDoc& older) {
  const std::string& a = newer.frontmatter.content_hash;
  const std::string& b = older.frontmatter.content_hash;
  // A hash on one side only cannot be compared, so the bodies decide then.
  if (!a.empty() && !b.empty()) return a != b;
  return TrimSpace(newer.body) != TrimSpace(older.body);
}

void ComputeDiff(Model& newer, const Model& older) {
  std::unordered_set<std::string> present;
  for (Node& n : newer.nodes) {
    if (n.kind != "concept") continue;
    present.insert(n.id);
    auto old_doc = older.concepts.find(n.id);
    if (old_doc == older.concepts.end()) {
      n.diff = "added";
    } else if (auto doc = newer.concepts.find(n.id);
               doc != newer.concepts.end() && conceptChanged(doc->second, old_doc->second)) {
      n.diff = "changed";
    }
  }
  for (const auto& [id, doc] : older.concepts) {
    if (present.contains(id)) continue;
    // Built from the older document, as the newer model has none for this id. The node is not
    // added to the newer model's concepts, and its degree is not computed.
    Node n;
    n.id = id;
    n.kind = "concept";
    n.type = doc.frontmatter.type;
    n.description = doc.frontmatter.description;
    n.title = doc.frontmatter.title.empty() ? LastElement(id) : doc.frontmatter.title;
    n.dir = pathDir(id);
    n.diff = "removed";
    newer.nodes.push_back(std::move(n));
  }

  std::unordered_set<std::string> old_keys, new_keys;
  for (const Edge& e : older.edges) old_keys.insert(edgeKey(e));
  for (const Edge& e : newer.edges) new_keys.insert(edgeKey(e));
  for (Edge& e : newer.edges) {
    if (!old_keys.contains(edgeKey(e))) e.diff = "added";
  }
  for (const Edge& e : older.edges) {
    if (new_keys.contains(edgeKey(e))) continue;
    Edge removed = e;
    removed.diff = "removed";
    newer.edges.push_back(std::move(removed));
  }
  sortEdges(newer.edges);
}

void NamespaceModel(const std::string& key, Model& model) {
  const std::string prefix = key + ":";
  for (Node& n : model.nodes) {
    n.id = prefix + n.id;
    // An empty directory stays empty, so top-level nodes can still be told by it.
    if (!n.dir.empty()) n.dir = prefix + n.dir;
    n.bundle = key;
  }
  for (Edge& e : model.edges) {
    e.source = prefix + e.source;
    e.target = prefix + e.target;
  }
  // Keys of a map cannot be changed in place, so the documents are moved into a new one.
  std::map<std::string, ConceptDoc> renamed;
  for (auto& [id, doc] : model.concepts) renamed.emplace(prefix + id, std::move(doc));
  model.concepts = std::move(renamed);
}

void Federate(const std::string& primary_key, Model& primary, std::map<std::string, Model>& others) {
  NamespaceModel(primary_key, primary);
  for (auto& [key, other] : others) {
    NamespaceModel(key, other);
    std::move(other.nodes.begin(), other.nodes.end(), std::back_inserter(primary.nodes));
    std::move(other.edges.begin(), other.edges.end(), std::back_inserter(primary.edges));
    for (auto& [id, doc] : other.concepts) primary.concepts.insert_or_assign(id, std::move(doc));
    // The nodes, edges and documents have been moved from, so the caller gets back an empty model
    // under this key.
    other = Model();
  }
  std::stable_sort(primary.nodes.begin(), primary.nodes.end(),
                   [](const Node& a, const Node& b) { return a.id < b.id; });
  sortEdges(primary.edges);
}

}  // namespace quarn::viz
