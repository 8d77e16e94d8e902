/*
 * Turns a bundle directory into a graph in two stages. BuildModel does the file access, collecting
 * (id, document) pairs in walk order and choosing the root title; AssembleModel touches no files
 * and takes the time as an argument. Nodes come out as concepts in walk order, then directories
 * sorted, then the root, and edges follow that order. Parents come from pathDir throughout, so a
 * directory named as an edge source also has a node.
 */
#include "model.h"

#include <ctime>
#include <utility>

#include "quarn/concept_path.h"
#include "quarn/fileio.h"
#include "quarn/text.h"
#include "quarn/utf8.h"

namespace quarn::viz {

std::string pathDir(std::string_view id) {
  const size_t slash = id.rfind('/');
  if (slash == std::string_view::npos) return "";
  // For "/x" the cut would leave an empty string, so "/" is cleaned instead. "/" and "." both
  // become "" below, which gives the top level a single spelling.
  std::string dir = CleanPath(slash == 0 ? std::string_view("/") : id.substr(0, slash));
  if (dir == "." || dir == "/") return "";
  return dir;
}

std::string LastElement(std::string_view id) {
  const size_t slash = id.rfind('/');
  return std::string(slash == std::string_view::npos ? id : id.substr(slash + 1));
}

std::string firstHeading(std::string_view body) {
  for (std::string_view line : Split(body, "\n")) {
    std::string_view t = TrimSpace(line);
    if (t.empty() || t[0] != '#') continue;
    while (!t.empty() && t[0] == '#') t.remove_prefix(1);
    // The first "#" line ends the search even if no text follows the marks.
    return std::string(TrimSpace(t));
  }
  return "";
}

void markDirChain(std::set<std::string>& dirs, std::string dir) {
  // Each pass drops the last element, so "x/y" inserts "x/y" and "x", then stops at "".
  while (!dir.empty()) {
    dirs.insert(dir);
    dir = pathDir(dir);
  }
}

namespace {

Node conceptNode(const std::string& id, const Frontmatter& fm, std::time_t now) {
  Node n;
  n.id = id;
  n.kind = "concept";
  n.type = fm.type;
  n.title = fm.title.empty() ? LastElement(id) : fm.title;
  n.description = fm.description;
  n.resource = fm.resource;
  n.tags = fm.tags;
  n.trust_tier = GetTrustTier(fm);
  n.status = fm.status;
  n.is_stale = IsStale(fm, now);
  n.dir = pathDir(id);
  return n;
}

}  // namespace

Model AssembleModel(std::string root_title, std::vector<std::pair<std::string, ConceptDoc>> concepts,
                    std::time_t now) {
  Model model;
  model.root_title = std::move(root_title);
  std::set<std::string> dirs;
  for (auto& [id, doc] : concepts) {
    Node node = conceptNode(id, doc.frontmatter, now);
    markDirChain(dirs, node.dir);
    model.nodes.push_back(std::move(node));
    // The moves come last because conceptNode reads both id and doc. A repeated id would keep two
    // nodes but only the later document.
    model.concepts.insert_or_assign(std::move(id), std::move(doc));
  }
  // Set order puts a parent before its children: "x" sorts before "x/y".
  for (const std::string& dir : dirs) {
    Node n;
    n.id = dir;
    n.kind = "directory";
    n.title = LastElement(dir);
    n.dir = pathDir(dir);
    model.nodes.push_back(std::move(n));
  }
  Node root;
  root.id = model.root_id;
  root.kind = "root";
  root.title = model.root_title;
  model.nodes.push_back(std::move(root));

  for (const Node& n : model.nodes) {
    // The root's dir is empty too, so without this skip it would become its own child.
    if (n.kind == "root") continue;
    Edge e;
    e.source = n.dir.empty() ? model.root_id : n.dir;
    e.target = n.id;
    e.kind = "containment";
    model.edges.push_back(std::move(e));
  }
  return model;
}

Result<Model> BuildModel(const std::string& bundle_dir, const WarnFn& warn) {
  // Provisional root title: the last element of the bundle path.
  std::string root_title = BaseName(bundle_dir);
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  // Read once, so staleness is judged at the same moment for the whole run.
  const std::time_t now = std::time(nullptr);

  // Symbolic links are not followed into directories, the bundle path's own
  // included: a bundle given as a link (without a trailing "/") holds nothing.
  if (const Result<FileInfo> info = Lstat(bundle_dir); info && info->kind == FileKind::kSymlink) {
    // The root title stays the link's own name, as index.md is not read on this path.
    return AssembleModel(std::move(root_title), std::move(concepts), now);
  }

  Status walked = WalkMarkdownFiles(bundle_dir, SkipRule::kIndexAndLog, [&](const std::string& rel) {
    // The path is joined and cleaned, so that a read error names it the
    // way the platform's path joining writes it ("b/x.md" for "./b/").
    Result<ConceptDoc> doc = ReadConceptDoc(JoinPath(bundle_dir, rel));
    if (!doc) {
      // warn may be an empty function, and calling one would throw.
      if (warn) warn("quarn-viz: skipping " + rel + ": " + doc.error().message + "\n");
      return WalkAction::kContinue;
    }
    concepts.emplace_back(ConceptIdOf(rel), std::move(*doc));
    return WalkAction::kContinue;
  });
  if (!walked) return std::unexpected(walked.error());
  // The root index.md, when it reads, names the root by its first heading.
  if (Result<ConceptDoc> doc = ReadConceptDoc(JoinPath(bundle_dir, "index.md")); doc) {
    std::string heading = firstHeading(doc->body);
    // An empty heading leaves the provisional title in place.
    if (!heading.empty()) root_title = std::move(heading);
  }
  return AssembleModel(std::move(root_title), std::move(concepts), now);
}

}  // namespace quarn::viz
