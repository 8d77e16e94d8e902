#include "crosslinks.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <re2/re2.h>

#include "quarn/bundle_scan.h"
#include "quarn/text.h"

namespace quarn::viz {
namespace {

const RE2& fkColumn() {
  static const RE2 re(R"((?i)FK on (\w+))");
  return re;
}

// Relation of the links under a heading, keyed by the lower-cased heading.
std::string headingRelation(const std::string& heading) {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"relationships", "references"},
      {"related files", "co-changes"},
      {"joins", "joins-with"},
      {"see also", "see-also"},
  };
  auto it = table.find(heading);
  return it == table.end() ? "" : it->second;
}

// Relation named by a link's own text, when it is one of the annotations.
const std::string* annotationRelation(const std::string& text) {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"fk", "references"},
      {"references", "references"},
      {"joins-with", "joins-with"},
      {"see-also", "see-also"},
  };
  auto it = table.find(text);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace

std::string resolveLink(std::string_view source_id, std::string_view target) {
  return ResolveBundleLink(source_id, target);
}

void sortEdges(std::vector<Edge>& edges) {
  // Sorting positions and moving each edge once is cheaper than letting the
  // merge sort move the records (six strings each) around.
  std::vector<size_t> order(edges.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const Edge& a = edges[x];
    const Edge& b = edges[y];
    return std::tie(a.kind, a.relation, a.source, a.target, a.diff) <
           std::tie(b.kind, b.relation, b.source, b.target, b.diff);
  });
  std::vector<Edge> sorted;
  sorted.reserve(edges.size());
  for (size_t i : order) sorted.push_back(std::move(edges[i]));
  edges = std::move(sorted);
}

void ComputeDegrees(Model& model) {
  std::unordered_map<std::string, int64_t> ends;
  for (const Edge& e : model.edges) {
    ++ends[e.source];
    ++ends[e.target];
  }
  for (Node& n : model.nodes) {
    auto it = ends.find(n.id);
    n.degree = it == ends.end() ? 0 : it->second;
  }
}

void addCrossLinks(Model& model) {
  std::unordered_set<std::string> ids;
  for (const Node& n : model.nodes) ids.insert(n.id);

  std::set<std::string> seen;  // source, target and relation joined by NUL
  for (const auto& [source, doc] : model.concepts) {
    std::string relation;
    const std::string_view body = doc.body;
    for (size_t pos = 0; pos <= body.size();) {
      const size_t lf = body.find('\n', pos);
      const std::string_view line =
          body.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
      pos += line.size() + 1;
      std::string_view trimmed = TrimSpace(line);
      if (!trimmed.empty() && trimmed[0] == '#') {
        while (!trimmed.empty() && trimmed[0] == '#') trimmed.remove_prefix(1);
        relation = headingRelation(ToLowerTowardAscii(TrimSpace(trimmed)));
        continue;
      }
      // A link needs a "[" on its line; most lines have none.
      if (line.find('[') == std::string_view::npos) continue;
      // The foreign-key column is only needed for a "references" edge, so
      // the pattern runs once per line, and only when such an edge is made.
      std::optional<std::string> fk;
      for (const MarkdownLink& link : FindMarkdownLinks(line)) {
        std::string target = resolveLink(source, link.target);
        if (target.empty() || target == source || !ids.contains(target)) continue;
        const std::string* annotated = annotationRelation(ToLowerTowardAscii(TrimSpace(link.text)));
        const std::string& rel = annotated ? *annotated : relation;
        std::string key = source + '\0' + target + '\0' + rel;
        if (!seen.insert(std::move(key)).second) continue;
        Edge e;
        e.source = source;
        e.target = target;
        e.kind = "crosslink";
        e.relation = rel;
        if (rel == "references") {
          if (!fk) {
            fk.emplace();
            RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), fkColumn(), &*fk);
          }
          e.label = *fk;
        }
        model.edges.push_back(std::move(e));
      }
    }
  }
  sortEdges(model.edges);
  ComputeDegrees(model);
}

}  // namespace quarn::viz
