#include "quarn/sections.h"

#include <vector>

#include "quarn/text.h"

namespace quarn {

namespace {

bool HasPrefix(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Joins lines[begin, end) with LF.
std::string JoinLines(const std::vector<std::string_view>& lines, size_t begin, size_t end) {
  std::string out;
  for (size_t i = begin; i < end; ++i) {
    if (i > begin) out += '\n';
    out += lines[i];
  }
  return out;
}

// The first boundary line after start, or lines.size().
size_t SectionEnd(const std::vector<std::string_view>& lines, size_t start) {
  size_t j = start + 1;
  while (j < lines.size() && !IsHeading(lines[j])) ++j;
  return j;
}

// The line of body that starts at pos: up to the next LF or the end.
std::string_view LineAt(std::string_view body, size_t pos) {
  const size_t lf = body.find('\n', pos);
  return body.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
}

// Scans the lines in place: the content of a section is the stretch of the
// body between its heading line and the next boundary line, so it is one
// substring and needs neither a list of lines nor joining them again.
template <class Wanted>
std::optional<std::string> FindSection(std::string_view body, const Wanted& is_wanted) {
  for (size_t pos = 0;;) {
    const std::string_view line = LineAt(body, pos);
    const size_t next = pos + line.size() + 1;  // past the LF; beyond the end on the last line
    if (is_wanted(TrimSpace(line))) {
      if (next > body.size()) return std::string();
      size_t end = next;  // start of the boundary line, or past the end
      while (end <= body.size()) {
        const std::string_view l = LineAt(body, end);
        if (IsHeading(l)) break;
        end += l.size() + 1;
      }
      // The content stops before the LF that ends its last line.
      const std::string_view content = body.substr(next, end > next ? end - 1 - next : 0);
      return std::string(TrimSpace(content));
    }
    if (next > body.size()) return std::nullopt;
    pos = next;
  }
}

std::string_view TrimTrailingNewlines(std::string_view s) {
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

std::string_view TrimLeadingNewlines(std::string_view s) {
  while (!s.empty() && s.front() == '\n') s.remove_prefix(1);
  return s;
}

}  // namespace

bool IsHeading(std::string_view line) {
  const std::string_view trimmed = TrimSpace(line);
  return HasPrefix(trimmed, "# ") || HasPrefix(trimmed, "## ");
}

bool HeadingTextEquals(std::string_view trimmed, std::string_view want) {
  if (!HasPrefix(trimmed, "#")) return false;
  const size_t hashes = trimmed.find_first_not_of('#');
  if (hashes == std::string_view::npos || trimmed[hashes] != ' ') return false;
  return TrimSpace(trimmed.substr(hashes)) == want;
}

std::optional<std::string> GetSection(std::string_view body, std::string_view heading) {
  const std::string heading_line = "## " + std::string(heading);
  return FindSection(body, [&](std::string_view trimmed) { return trimmed == heading_line; });
}

std::optional<std::string> GetSectionAny(std::string_view body, std::string_view heading) {
  return FindSection(body,
                     [&](std::string_view trimmed) { return HeadingTextEquals(trimmed, heading); });
}

std::string UpsertSection(std::string_view body, std::string_view heading,
                          std::string_view content) {
  const std::string heading_line = "## " + std::string(heading);
  const std::string section =
      heading_line + "\n\n" + std::string(TrimTrailingNewlines(content)) + "\n";

  const std::vector<std::string_view> lines = Split(body, "\n");
  size_t i = 0;
  while (i < lines.size() && TrimSpace(lines[i]) != heading_line) ++i;
  if (i == lines.size()) {
    const std::string_view kept = TrimTrailingNewlines(body);
    if (kept.empty()) return section;
    return std::string(kept) + "\n\n" + section;
  }

  const size_t j = SectionEnd(lines, i);
  const std::string before_lines = JoinLines(lines, 0, i);
  const std::string after_lines = JoinLines(lines, j, lines.size());
  const std::string_view before = TrimTrailingNewlines(before_lines);
  const std::string_view after = TrimLeadingNewlines(after_lines);

  std::string out;
  if (!before.empty()) {
    out += before;
    out += "\n\n";
  }
  out += section;
  if (!after.empty()) {
    out += '\n';
    out += after;
    if (after.back() != '\n') out += '\n';
  }
  return out;
}

}  // namespace quarn
