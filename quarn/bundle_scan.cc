#include "quarn/bundle_scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>
#include <unordered_map>
#include <utility>

#include "quarn/concept_doc.h"
#include "quarn/concept_path.h"
#include "quarn/fileio.h"
#include "quarn/placeholder.h"
#include "quarn/sections.h"
#include "quarn/text.h"
#include "quarn/yaml.h"
#include "re2/re2.h"

namespace quarn {
namespace {

const RE2& DividerCellPattern() {
  static const RE2* const re = new RE2("^:?-+:?$");
  return *re;
}

// Whether sep occurs at least twice, so that splitting at it gives the
// three pieces of a document: before, header, body.
bool HasTwoBoundaries(std::string_view data, std::string_view sep) {
  const size_t first = data.find(sep);
  return first != std::string_view::npos &&
         data.find(sep, first + sep.size()) != std::string_view::npos;
}

// Reads a concept file like ReadConceptDoc, with the scan's own text for a
// file that has no frontmatter.
Result<ConceptDoc> ReadFrontmatter(const std::string& path) {
  // A pipe or device named *.md would block or never end; only regular
  // files (and directories, which fail the read) are opened.
  if (const Result<FileInfo> info = Stat(path);
      info && info->kind != FileKind::kRegular && info->kind != FileKind::kDirectory) {
    return Fail("open " + path + ": not a regular file");
  }
  Result<std::string> data = ReadFile(path);
  if (!data) return std::unexpected(data.error());
  if (!HasTwoBoundaries(*data, "---\n") && !HasTwoBoundaries(*data, "---\r\n")) {
    return Fail("missing frontmatter boundaries");
  }
  return ParseConceptDoc(*data);
}

// The sorted top-level keys of a file's frontmatter, and whether it has one
// at all: the file starts with the boundary and the boundary occurs again.
struct FrontmatterKeys {
  bool has_frontmatter = false;
  std::vector<std::string> keys;
};

FrontmatterKeys ReadFrontmatterKeys(std::string_view data) {
  FrontmatterKeys out;
  std::string_view sep;
  if (data.starts_with("---\n")) {
    sep = "---\n";
  } else if (data.starts_with("---\r\n")) {
    sep = "---\r\n";
  } else {
    return out;
  }
  const size_t end = data.find(sep, sep.size());
  if (end == std::string_view::npos) return out;
  out.has_frontmatter = true;
  // A header that is not a valid YAML mapping still counts, with no keys.
  Result<YamlNode> node = ParseYaml(data.substr(sep.size(), end - sep.size()));
  if (!node || node->kind != YamlNode::Kind::kMapping) return out;
  for (const auto& [key, value] : node->members) {
    if (key.kind == YamlNode::Kind::kScalar || key.kind == YamlNode::Kind::kNull) {
      out.keys.push_back(key.value);
    }
  }
  std::sort(out.keys.begin(), out.keys.end());
  return out;
}

// The findings of one index.md; a file that cannot be read is not checked.
std::vector<Finding> CheckIndex(const std::string& rel, const std::string& path) {
  std::vector<Finding> findings;
  if (const Result<FileInfo> info = Stat(path); !info || info->kind != FileKind::kRegular) {
    return findings;
  }
  Result<std::string> data = ReadFile(path);
  if (!data) return findings;
  const FrontmatterKeys fm = ReadFrontmatterKeys(*data);
  if (rel == "index.md") {
    if (!fm.has_frontmatter) {
      findings.push_back({"root-index-quarn-version", rel,
                          "root index.md must declare quarn_version in frontmatter"});
      return findings;
    }
    bool has_version = false;
    for (const std::string& key : fm.keys) {
      if (key == "quarn_version") {
        has_version = true;
        continue;
      }
      findings.push_back({"root-index-extra-keys", rel,
                          "root index.md frontmatter must contain only quarn_version (found " +
                              Quote(key) + ")"});
    }
    if (!has_version) {
      findings.push_back(
          {"root-index-quarn-version", rel, "root index.md frontmatter is missing quarn_version"});
    }
  } else if (fm.has_frontmatter) {
    findings.push_back(
        {"subdir-index-frontmatter", rel, "subdirectory index.md must not carry frontmatter"});
  }
  return findings;
}

// Link targets of one concept packed into one buffer, each as its length in
// four bytes followed by its bytes: a bundle of many small documents holds
// far less this way than as one string per link.
void AppendPacked(std::string& buf, std::string_view s) {
  const auto n = static_cast<uint32_t>(s.size());
  buf.append(reinterpret_cast<const char*>(&n), sizeof n);
  buf.append(s);
}

template <class Fn>
void ForEachPacked(std::string_view buf, Fn&& fn) {
  while (buf.size() >= sizeof(uint32_t)) {
    uint32_t n;
    std::memcpy(&n, buf.data(), sizeof n);
    fn(buf.substr(sizeof n, n));
    buf.remove_prefix(sizeof n + n);
  }
}

// One file found by the walk, and what reading it gave.
struct FileTask {
  std::string rel;
  bool is_index = false;

  // Filled by the worker.
  bool parsed = false;
  std::string error;          // why a concept did not parse
  bool missing_type = false;
  bool placeholder = false;
  ColumnStats columns;
  std::string links;  // packed resolved ids; self-links and non-links dropped
  std::vector<Finding> index_findings;
};

void ProcessFile(const std::string& root, FileTask& task) {
  const std::string path = JoinPath(root, task.rel);
  if (task.is_index) {
    task.index_findings = CheckIndex(task.rel, path);
    return;
  }
  Result<ConceptDoc> doc = ReadFrontmatter(path);
  if (!doc) {
    task.error = std::move(doc.error().message);
    return;
  }
  task.parsed = true;
  task.missing_type = IsBlank(doc->frontmatter.type);
  task.placeholder = IsPlaceholderDescription(doc->frontmatter.description);
  task.columns = CommentStats(doc->body);
  // Resolving needs only the source id, so it happens here on the worker;
  // the one link pass afterwards only looks the ids up.
  const std::string_view id = ConceptIdOf(task.rel);
  for (const MarkdownLink& link : FindMarkdownLinks(doc->body)) {
    const std::string target = ResolveBundleLink(id, link.target);
    if (target.empty() || target == id) continue;
    AppendPacked(task.links, target);
  }
  task.links.shrink_to_fit();
}

// The files of the bundle that the scan looks at, in walk order. A deque
// grows without moving what it holds, so the list never needs twice its
// size while it is built.
struct Collected {
  std::string root;
  std::deque<FileTask> tasks;
};

void ProcessAll(Collected& files, int threads) {
  std::deque<FileTask>& tasks = files.tasks;
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const size_t workers = std::min(static_cast<size_t>(threads), tasks.size());
  if (workers <= 1) {
    for (FileTask& t : tasks) ProcessFile(files.root, t);
    return;
  }
  // Small batches from a shared counter keep every core busy even when a
  // few files are much larger than the rest.
  constexpr size_t kBatch = 16;
  std::atomic<size_t> next{0};
  auto work = [&] {
    while (true) {
      const size_t start = next.fetch_add(kBatch);
      if (start >= tasks.size()) return;
      const size_t stop = std::min(start + kBatch, tasks.size());
      for (size_t i = start; i < stop; ++i) ProcessFile(files.root, tasks[i]);
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (size_t i = 1; i < workers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

Result<Collected> CollectFiles(const std::string& dir) {
  Collected out;
  const Result<FileInfo> info = Lstat(dir);
  if (!info) return std::unexpected(info.error());
  // The bundle path itself is not followed when it is a symbolic link.
  if (info->kind == FileKind::kSymlink) return out;
  if (info->kind != FileKind::kDirectory) return std::unexpected(SysError("open", dir, ENOTDIR));
  // Cleaned like every path below it, so messages name "b/x.md", not "b//x.md".
  out.root = CleanPath(dir);
  Status walked = WalkMarkdownFiles(out.root, SkipRule::kLog, [&](const std::string& rel_path) {
    FileTask task;
    task.rel = rel_path;
    task.is_index = BaseName(rel_path) == "index.md";
    out.tasks.push_back(std::move(task));
    return WalkAction::kContinue;
  });
  if (!walked) return std::unexpected(walked.error());
  return out;
}

}  // namespace

// The matches of \[([^\]]*)\]\(([^)]+)\), found by hand: every byte that
// is not a bracket or parenthesis belongs to the text or the target, also
// one that is not valid UTF-8 (which a compiled expression would refuse to
// match inside a negated class).
std::vector<MarkdownLink> FindMarkdownLinks(std::string_view text) {
  std::vector<MarkdownLink> links;
  size_t pos = 0;
  while (true) {
    const size_t open = text.find('[', pos);
    if (open == std::string_view::npos) break;
    // The text runs to the first "]"; no other "]" can close it.
    const size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) break;
    if (close + 1 >= text.size() || text[close + 1] != '(') {
      // Every "[" before this "]" closes here too, so none of them starts a link.
      pos = close + 1;
      continue;
    }
    const size_t end = text.find(')', close + 2);
    if (end == std::string_view::npos) break;
    if (end == close + 2) {  // an empty target is no link
      pos = close + 1;
      continue;
    }
    links.push_back({text.substr(open + 1, close - open - 1), text.substr(close + 2, end - close - 2)});
    pos = end + 1;
  }
  return links;
}

std::string ResolveBundleLink(std::string_view src_id, std::string_view target) {
  target = target.substr(0, target.find_first_of("#?"));
  if (target.empty() || target.find("://") != std::string_view::npos ||
      target.starts_with("mailto:") || !target.ends_with(".md")) {
    return "";
  }
  std::vector<std::string_view> parts;
  auto add = [&](std::string_view path) {
    for (std::string_view part : Split(path, "/")) {
      if (part.empty() || part == ".") continue;
      if (part == ".." && !parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else {
        parts.push_back(part);
      }
    }
  };
  if (target.starts_with('/')) {
    target.remove_prefix(1);
  } else if (const size_t slash = src_id.rfind('/'); slash != std::string_view::npos) {
    add(src_id.substr(0, slash));
  }
  add(target);
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  out.resize(ConceptIdOf(out).size());  // without its ".md"
  return out;
}

std::vector<std::string_view> SplitTableCells(std::string_view row) {
  row = TrimSpace(row);
  while (!row.empty() && row.front() == '|') row.remove_prefix(1);
  while (!row.empty() && row.back() == '|') row.remove_suffix(1);
  std::vector<std::string_view> cells = Split(row, "|");
  for (std::string_view& cell : cells) cell = TrimSpace(cell);
  return cells;
}

bool IsDividerRow(std::string_view row) {
  for (std::string_view cell : SplitTableCells(row)) {
    if (!RE2::FullMatch(re2::StringPiece(cell.data(), cell.size()), DividerCellPattern())) {
      return false;
    }
  }
  return true;
}

ColumnStats CommentStats(std::string_view body) {
  const std::optional<std::string> section = GetSectionAny(body, "Columns");
  if (!section) return {};
  ColumnStats stats;
  bool header_seen = false;
  std::optional<size_t> comment_col;
  for (std::string_view line : Split(*section, "\n")) {
    line = TrimSpace(line);
    if (!line.starts_with('|')) continue;
    if (!header_seen) {
      header_seen = true;
      const std::vector<std::string_view> cells = SplitTableCells(line);
      for (size_t i = 0; i < cells.size(); ++i) {
        const std::string lower = ToLowerAscii(cells[i]);
        if (lower == "comment" || lower == "description") comment_col = i;
      }
      continue;
    }
    if (IsDividerRow(line)) continue;
    if (!comment_col) return {};
    ++stats.total;
    const std::vector<std::string_view> cells = SplitTableCells(line);
    if (*comment_col < cells.size() && !cells[*comment_col].empty()) ++stats.commented;
  }
  return stats;
}

double Round1(double f) { return static_cast<double>(static_cast<int64_t>(f * 10 + 0.5)) / 10; }

Result<LintReport> ScanBundle(const std::string& dir, const ScanOptions& options) {
  Result<Collected> collected = CollectFiles(dir);
  if (!collected) return std::unexpected(collected.error());
  ProcessAll(*collected, options.threads);
  std::deque<FileTask>& tasks = collected->tasks;

  LintReport report;
  int64_t enriched = 0;
  std::vector<FileTask*> concepts;
  for (FileTask& t : tasks) {
    if (t.is_index) {
      for (Finding& f : t.index_findings) report.conformance.push_back(std::move(f));
      continue;
    }
    if (!t.parsed) {
      report.conformance.push_back({"concept-unparseable", t.rel,
                                    "concept has no parseable YAML frontmatter: " + t.error});
      continue;
    }
    ++report.total_concepts;
    if (t.missing_type) {
      report.missing_type.emplace_back(ConceptIdOf(t.rel));
      report.conformance.push_back(
          {"concept-missing-type", t.rel, "concept frontmatter has an empty `type`"});
    }
    if (t.placeholder) {
      ++report.placeholders;
    } else {
      ++enriched;
    }
    report.columns_total += t.columns.total;
    report.columns_commented += t.columns.commented;
    concepts.push_back(&t);
  }
  report.enriched_concepts = enriched;

  // The link pass: ids in byte order, one degree per end of a resolved link.
  std::vector<std::string_view> ids;
  ids.reserve(concepts.size());
  for (FileTask* t : concepts) ids.push_back(ConceptIdOf(t->rel));
  std::vector<size_t> order(concepts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
  std::unordered_map<std::string_view, size_t> index_of;
  index_of.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) index_of.emplace(ids[i], i);
  std::vector<int64_t> degree(ids.size(), 0);
  for (size_t i : order) {
    ForEachPacked(concepts[i]->links, [&](std::string_view target) {
      if (auto it = index_of.find(target); it != index_of.end()) {
        ++degree[i];
        ++degree[it->second];
      } else {
        std::string broken(ids[i]);
        broken += " -> ";
        broken += target;
        report.broken_links.push_back(std::move(broken));
      }
    });
    concepts[i]->links = {};
  }

  struct Candidate {
    std::string_view id;
    int64_t degree;
  };
  std::vector<Candidate> candidates;
  for (size_t i : order) {
    if (degree[i] == 0) report.orphans.emplace_back(ids[i]);
    if (concepts[i]->placeholder) candidates.push_back({ids[i], degree[i]});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.degree != b.degree) return a.degree > b.degree;
    return a.id < b.id;
  });
  for (const Candidate& c : candidates) report.enrich_first.emplace_back(c.id);

  if (report.total_concepts > 0) {
    report.enriched_pct =
        Round1(static_cast<double>(enriched) * 100 / static_cast<double>(report.total_concepts));
  }
  if (report.columns_total > 0) {
    report.columns_commented_pct = Round1(static_cast<double>(report.columns_commented) * 100 /
                                          static_cast<double>(report.columns_total));
  }

  std::sort(report.broken_links.begin(), report.broken_links.end());
  std::sort(report.missing_type.begin(), report.missing_type.end());
  std::sort(report.orphans.begin(), report.orphans.end());
  std::stable_sort(report.conformance.begin(), report.conformance.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.path != b.path) return a.path < b.path;
                     return a.rule < b.rule;
                   });
  return report;
}

}  // namespace quarn
