#include "quarn/merge.h"

#include <openssl/evp.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "quarn/text.h"

namespace quarn {

namespace {

bool HasPrefix(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view TrimTrailingNewlines(std::string_view s) {
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

// Line endings, trailing blanks on lines and trailing blank lines do not
// change a body's structure, so they do not change its hash.
std::string normalizeForHash(std::string_view body) {
  // One pass: CR LF and a lone CR end a line like LF does.
  std::string out;
  out.reserve(body.size() + 1);
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < body.size() && body[end] != '\n' && body[end] != '\r') ++end;
    const std::string_view line = body.substr(start, end - start);
    const size_t last = line.find_last_not_of(" \t");
    out += line.substr(0, last == std::string_view::npos ? 0 : last + 1);
    if (end == body.size()) break;
    out += '\n';
    if (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ++end;
    start = end + 1;
  }
  out.resize(TrimTrailingNewlines(out).size());
  out += '\n';
  return out;
}

// The heading text of a first- or second-level heading line, or nullopt.
std::optional<std::string_view> TopLevelHeadingText(std::string_view line) {
  const std::string_view trimmed = TrimSpace(line);
  if (HasPrefix(trimmed, "## ")) return TrimSpace(trimmed.substr(3));
  if (HasPrefix(trimmed, "# ")) return TrimSpace(trimmed.substr(2));
  return std::nullopt;
}

std::unordered_set<std::string> topLevelHeadings(std::string_view body) {
  std::unordered_set<std::string> headings;
  for (std::string_view line : Split(body, "\n")) {
    if (auto text = TopLevelHeadingText(line)) headings.emplace(*text);
  }
  return headings;
}

// The sections of body whose heading is not in known, each with its heading
// line and untrimmed, in body order. Text before the first heading belongs
// to no section.
std::vector<std::string> extraSections(std::string_view body,
                                       const std::unordered_set<std::string>& known) {
  std::vector<std::string> sections;
  std::string current;
  bool in_section = false;  // inside a section that is being collected
  auto flush = [&] {
    if (in_section) sections.push_back(std::move(current));
    current.clear();
  };
  for (std::string_view line : Split(body, "\n")) {
    if (auto text = TopLevelHeadingText(line)) {
      flush();
      in_section = !known.contains(std::string(*text));
      if (in_section) current = line;
      continue;
    }
    if (in_section) {
      current += '\n';
      current += line;
    }
  }
  flush();
  return sections;
}

std::string preserveExtraSections(std::string_view fresh_body, std::string_view existing_body) {
  const std::vector<std::string> extra =
      extraSections(existing_body, topLevelHeadings(fresh_body));
  if (extra.empty()) return std::string(fresh_body);
  std::string out(TrimTrailingNewlines(fresh_body));
  for (const std::string& section : extra) {
    out += "\n\n";
    out += TrimTrailingNewlines(section);
  }
  out += '\n';
  return out;
}

std::vector<std::string> unionTags(const std::vector<std::string>& fresh,
                                   const std::vector<std::string>& existing) {
  std::vector<std::string> tags;
  std::unordered_set<std::string> seen;
  for (const auto* list : {&fresh, &existing}) {
    for (const std::string& tag : *list) {
      if (!tag.empty() && seen.insert(tag).second) tags.push_back(tag);
    }
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

}  // namespace

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // One-shot digest; with a fixed algorithm and in-memory input it cannot
  // fail short of memory exhaustion. The algorithm is looked up once: a
  // look-up per digest costs as much as hashing a whole document.
  static EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_Digest(data.data(), data.size(), digest, &len, kSha256, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

namespace {

// Whether normalizeForHash would give the body back unchanged: no CR, no
// blank before a line break, and exactly one line break at the end. Bodies
// that producers generate are, so they are hashed without a copy.
bool IsNormalizedForHash(std::string_view body) {
  if (body.empty() || body.back() != '\n') return false;
  if (body.size() >= 2 && body[body.size() - 2] == '\n') return false;
  if (body.find('\r') != std::string_view::npos) return false;
  for (size_t nl = body.find('\n'); nl != std::string_view::npos; nl = body.find('\n', nl + 1)) {
    if (nl > 0 && (body[nl - 1] == ' ' || body[nl - 1] == '\t')) return false;
  }
  return true;
}

}  // namespace

std::string BodyStructuralHash(std::string_view body) {
  if (IsNormalizedForHash(body)) return Sha256Hex(body);
  return Sha256Hex(normalizeForHash(body));
}

std::string ConceptStructuralHash(const ConceptDoc& doc) { return BodyStructuralHash(doc.body); }

MergeResult MergeConcept(const std::optional<ConceptDoc>& existing, const ConceptDoc& fresh) {
  ConceptDoc merged = fresh;
  merged.frontmatter.content_hash = ConceptStructuralHash(fresh);
  if (!existing) return {std::move(merged), true};
  if (existing->frontmatter.content_hash == merged.frontmatter.content_hash) {
    return {*existing, false};
  }

  const Frontmatter& old = existing->frontmatter;
  if (!IsBlank(old.description)) merged.frontmatter.description = old.description;
  merged.frontmatter.enriched_against = old.enriched_against;
  merged.frontmatter.tags = unionTags(fresh.frontmatter.tags, old.tags);
  merged.body = preserveExtraSections(fresh.body, existing->body);
  return {std::move(merged), true};
}

}  // namespace quarn
