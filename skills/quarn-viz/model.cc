/*
 * Turns a bundle directory into a graph of nodes and containment edges. BuildModel walks the tree,
 * reads the markdown files into id and document pairs, and hands them to assembleModel, which
 * touches no files. That step lists concepts in input order, then their directories in sorted
 * order, then the root, and derives the edges last from the dir of each node. The root title must
 * be settled before assembly, which copies it into the model and the root node.
 */
#include "model.h"

#include <sys/stat.h>

#include <ctime>
#include <utility>

#include "quarn/fileio.h"
#include "quarn/text.h"
#include "quarn/utf8.h"

namespace quarn::viz {

std::string pathDir(std::string_view id) {
  const size_t slash = id.rfind('/');
  if (slash == std::string_view::npos) return "";
  // A slash at index 0 would leave an empty prefix, so "/" stands in and then counts as the top
  // level. Cleaning turns the "a/./b" of "a/./b/c" into "a/b".
  std::string dir = CleanPath(slash == 0 ? std::string_view("/") : id.substr(0, slash));
  if (dir == "." || dir == "/") return "";
  return dir;
}

std::string lastElement(std::string_view id) {
  const size_t slash = id.rfind('/');
  return std::string(slash == std::string_view::npos ? id : id.substr(slash + 1));
}

std::string firstHeading(std::string_view body) {
  for (std::string_view line : Split(body, "\n")) {
    std::string_view t = TrimSpace(line);
    if (t.empty() || t[0] != '#') continue;
    while (!t.empty() && t[0] == '#') t.remove_prefix(1);
    // The first heading decides even when it is empty: "#" followed by "# Later" gives "".
    return std::string(TrimSpace(t));
  }
  return "";
}

void markDirChain(std::set<std::string>& dirs, std::string dir) {
  // Each round drops the last element, so the loop ends: "x/y" adds "x/y" and "x", then reaches
  // "".
  while (!dir.empty()) {
    dirs.insert(dir);
    dir = pathDir(dir);
  }
}

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

Node conceptNode(const std::string& id, const Frontmatter& fm, std::time_t now) {
  Node n;
  n.id = id;
  n.kind = "concept";
  n.type = fm.type;
  n.title = fm.title.empty() ? lastElement(id) : fm.title;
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

Model assembleModel(std::string root_title, std::vector<std::pair<std::string, ConceptDoc>> concepts,
                    std::time_t now) {
  Model model;
  model.root_title = std::move(root_title);
  std::set<std::string> dirs;
  for (auto& [id, doc] : concepts) {
    // The node must be built before id and doc are moved into the map below.
    Node node = conceptNode(id, doc.frontmatter, now);
    markDirChain(dirs, node.dir);
    model.nodes.push_back(std::move(node));
    // A repeated id would keep a node per entry but only the later document.
    model.concepts.insert_or_assign(std::move(id), std::move(doc));
  }
  for (const std::string& dir : dirs) {
    Node n;
    n.id = dir;
    n.kind = "directory";
    n.title = lastElement(dir);
    n.dir = pathDir(dir);
    model.nodes.push_back(std::move(n));
  }
  Node root;
  root.id = model.root_id;
  root.kind = "root";
  root.title = model.root_title;
  model.nodes.push_back(std::move(root));

  for (const Node& n : model.nodes) {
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
  const std::time_t now = std::time(nullptr);

  // Symbolic links are not followed into directories, the bundle path's own
  // included: a bundle given as a link (without a trailing "/") holds nothing.
  struct stat st {};
  // A failed lstat falls through, so that the walk reports the missing path.
  if (::lstat(bundle_dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return assembleModel(std::move(root_title), std::move(concepts), now);
  }

  Status walked = WalkTree(
      bundle_dir,
      [&](const WalkEntry& e) {
        if (e.is_dir || !endsWith(e.rel_path, ".md")) return WalkAction::kContinue;
        const std::string base = lastElement(e.rel_path);
        if (base == "index.md" || base == "log.md") {
          // Only the top-level index.md can replace the title; if it cannot be read or its heading
          // is empty, the provisional title stays and no warning is given.
          if (e.rel_path == "index.md") {
            if (Result<ConceptDoc> doc = ReadConceptDoc(JoinPath(bundle_dir, e.rel_path)); doc) {
              std::string heading = firstHeading(doc->body);
              if (!heading.empty()) root_title = std::move(heading);
            }
          }
          return WalkAction::kContinue;
        }
        // The path is joined and cleaned, so that a read error names it the
        // way the platform's path joining writes it ("b/x.md" for "./b/").
        Result<ConceptDoc> doc = ReadConceptDoc(JoinPath(bundle_dir, e.rel_path));
        if (!doc) {
          // The callback may be empty, and calling an empty std::function would throw.
          if (warn) warn("quarn-viz: skipping " + e.rel_path + ": " + doc.error().message + "\n");
          return WalkAction::kContinue;
        }
        // Drops the three characters of ".md", so "tables/orders.md" becomes the id
        // "tables/orders".
        concepts.emplace_back(e.rel_path.substr(0, e.rel_path.size() - 3), std::move(*doc));
        return WalkAction::kContinue;
      },
      [](const std::string&, const Error& err) -> Status { return std::unexpected(err); });
  if (!walked) return std::unexpected(walked.error());
  return assembleModel(std::move(root_title), std::move(concepts), now);
}

}  // namespace quarn::viz
