#include "quarn/ignore.h"

#include <optional>

#include "quarn/fileio.h"
#include "quarn/text.h"
#include "quarn/utf8.h"

namespace quarn {

namespace {

// One element of a compiled glob.
struct GlobToken {
  enum Kind { kLiteral, kAnyChar, kStar, kClass } kind;
  std::string literal;  // kLiteral: the bytes of one character
  bool negated = false;  // kClass
  std::vector<std::pair<char32_t, char32_t>> ranges;  // kClass, inclusive
};

// Reads one class member at pos (after an optional backslash); nullopt when
// the class is malformed there.
std::optional<char32_t> ClassChar(std::string_view p, size_t& pos) {
  if (pos >= p.size() || p[pos] == '-' || p[pos] == ']') return std::nullopt;
  if (p[pos] == '\\') {
    ++pos;
    if (pos >= p.size()) return std::nullopt;
  }
  DecodedRune d = DecodeRune(p, pos);
  if (!d.valid) return std::nullopt;
  pos += d.width;
  return d.rune;
}

// Compiles the whole pattern up front so that a malformed one is rejected
// no matter where the mismatch with a path would have been found.
std::optional<std::vector<GlobToken>> CompileGlob(std::string_view p) {
  std::vector<GlobToken> tokens;
  size_t pos = 0;
  while (pos < p.size()) {
    const char c = p[pos];
    if (c == '*') {
      ++pos;
      // Consecutive stars match the same runs as one.
      if (tokens.empty() || tokens.back().kind != GlobToken::kStar) {
        tokens.push_back({GlobToken::kStar, {}, false, {}});
      }
    } else if (c == '?') {
      ++pos;
      tokens.push_back({GlobToken::kAnyChar, {}, false, {}});
    } else if (c == '[') {
      ++pos;
      GlobToken t{GlobToken::kClass, {}, false, {}};
      if (pos < p.size() && p[pos] == '^') {
        t.negated = true;
        ++pos;
      }
      while (true) {
        if (pos < p.size() && p[pos] == ']' && !t.ranges.empty()) {
          ++pos;
          break;
        }
        std::optional<char32_t> lo = ClassChar(p, pos);
        if (!lo) return std::nullopt;
        char32_t hi = *lo;
        if (pos < p.size() && p[pos] == '-') {
          ++pos;
          std::optional<char32_t> h = ClassChar(p, pos);
          if (!h) return std::nullopt;
          hi = *h;
        }
        t.ranges.emplace_back(*lo, hi);
      }
      tokens.push_back(std::move(t));
    } else {
      if (c == '\\') {
        ++pos;
        if (pos >= p.size()) return std::nullopt;
      }
      const size_t width = DecodeRune(p, pos).width;
      tokens.push_back({GlobToken::kLiteral, std::string(p.substr(pos, width)), false, {}});
      pos += width;
    }
  }
  return tokens;
}

bool TokenMatchesChar(const GlobToken& t, std::string_view unit) {
  switch (t.kind) {
    case GlobToken::kLiteral:
      return t.literal == unit;
    case GlobToken::kAnyChar:
      return unit != "/";
    case GlobToken::kClass: {
      const char32_t r = DecodeRune(unit, 0).rune;
      bool in = false;
      for (const auto& [lo, hi] : t.ranges) {
        if (lo <= r && r <= hi) {
          in = true;
          break;
        }
      }
      return in != t.negated;
    }
    case GlobToken::kStar:
      break;
  }
  return false;
}

bool HasPrefix(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool HasSuffix(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view name) {
  std::optional<std::vector<GlobToken>> tokens = CompileGlob(pattern);
  if (!tokens) return false;

  std::vector<std::string_view> units;  // the characters of name
  for (size_t pos = 0; pos < name.size();) {
    const size_t width = DecodeRune(name, pos).width;
    units.push_back(name.substr(pos, width));
    pos += width;
  }

  // reach[j]: the tokens seen so far can match the first j characters.
  // Walking tokens one at a time keeps the match linear in each dimension
  // and immune to the blow-up of backtracking over many stars.
  const size_t n = units.size();
  std::vector<bool> reach(n + 1, false), next(n + 1);
  reach[0] = true;
  for (const GlobToken& t : *tokens) {
    std::fill(next.begin(), next.end(), false);
    if (t.kind == GlobToken::kStar) {
      for (size_t j = 0; j <= n; ++j) {
        if (reach[j]) {
          next[j] = true;
        } else if (j > 0 && next[j - 1] && units[j - 1] != "/") {
          next[j] = true;
        }
      }
    } else {
      for (size_t j = 0; j < n; ++j) {
        if (reach[j] && TokenMatchesChar(t, units[j])) next[j + 1] = true;
      }
    }
    reach.swap(next);
  }
  return reach[n];
}

bool IgnoreMatcher::Matches(std::string_view rel_path) const {
  if (rel_path == ".git" || HasPrefix(rel_path, ".git/")) return true;
  if (rel_path == ".quarnignore") return true;
  for (const std::string& pattern : patterns_) {
    std::string_view p = pattern;
    while (!p.empty() && p.front() == '/') p.remove_prefix(1);
    while (!p.empty() && p.back() == '/') p.remove_suffix(1);
    if (GlobMatch(p, rel_path)) return true;
    if (rel_path.size() > p.size() && HasPrefix(rel_path, p) && rel_path[p.size()] == '/') {
      return true;
    }
    if (HasPrefix(p, "*.")) {
      const std::string_view suffix = p.substr(1);
      if (HasSuffix(rel_path, suffix)) return true;
      if (rel_path.find(std::string(suffix) + "/") != std::string_view::npos) return true;
    }
  }
  return false;
}

Result<IgnoreMatcher> NewIgnoreMatcher(const std::string& root) {
  Result<std::string> content = ReadFile(JoinPath(root, ".quarnignore"));
  if (!content) {
    if (IsNotExist(content.error())) return IgnoreMatcher();
    return std::unexpected(content.error());
  }
  std::vector<std::string> patterns;
  for (std::string_view line : Split(*content, "\n")) {
    const std::string_view trimmed = TrimSpace(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    patterns.emplace_back(trimmed);
  }
  return IgnoreMatcher(std::move(patterns));
}

}  // namespace quarn
