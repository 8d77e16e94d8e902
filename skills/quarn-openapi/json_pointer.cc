/*
 * Splits a URI fragment into JSON Pointer tokens, follows such tokens through a JSON tree, and
 * escapes a single token for writing back. ParsePointer decodes percent escapes over the whole
 * fragment, cuts the result at slashes and only then unescapes each token, so an escaped slash
 * inside a name survives the cut. ResolvePointer takes tokens already unescaped and returns a
 * pointer into the caller's tree, which must outlive it. Malformed text and missing nodes come
 * back as errors in the Result.
 */
#include "json_pointer.h"

#include "quarn/text.h"

namespace quarn::openapi {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::string> PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // A digit past the end counts as invalid, so "%2" at the end fails. "%20" gives 2 * 16 + 0 =
    // 32, a space.
    const int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return Fail("invalid percent escape in " + Quote(s));
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

Result<std::string> UnescapeToken(std::string_view token, std::string_view pointer) {
  std::string out;
  out.reserve(token.size());
  for (size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      out += token[i];
      continue;
    }
    // The zero byte stands in for a missing character, so a trailing "~" reaches the error branch.
    // One pass never rereads its output: "~01" gives "~1", not "/".
    const char next = i + 1 < token.size() ? token[i + 1] : '\0';
    if (next == '0') {
      out += '~';
    } else if (next == '1') {
      out += '/';
    } else {
      return Fail("invalid escape \"~\" in pointer " + Quote(pointer));
    }
    ++i;
  }
  return out;
}

// An array index: "0" or digits without a leading zero.
bool ParseIndex(std::string_view token, size_t* index) {
  // Eighteen digits stay below 10^18, so v cannot overflow a 64-bit size_t.
  if (token.empty() || token.size() > 18) return false;
  if (token.size() > 1 && token[0] == '0') return false;
  size_t v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  *index = v;
  return true;
}

}  // namespace

Result<std::vector<std::string>> ParsePointer(std::string_view fragment) {
  auto decoded = PercentDecode(fragment);
  if (!decoded) return std::unexpected(decoded.error());
  std::vector<std::string> tokens;
  if (decoded->empty()) return tokens;
  if ((*decoded)[0] != '/') {
    return Fail("fragment " + Quote(*decoded) + " is not a JSON pointer");
  }
  // Dropping the first slash makes "/" one empty token, while the empty fragment above yields
  // none.
  std::string_view rest = std::string_view(*decoded).substr(1);
  for (std::string_view raw : Split(rest, "/")) {
    auto token = UnescapeToken(raw, *decoded);
    if (!token) return std::unexpected(token.error());
    tokens.push_back(std::move(*token));
  }
  return tokens;
}

Result<const nlohmann::json*> ResolvePointer(const nlohmann::json& root,
                                             const std::vector<std::string>& tokens) {
  const nlohmann::json* node = &root;
  for (const std::string& token : tokens) {
    if (node->is_object()) {
      auto it = node->find(token);
      if (it == node->end()) return Fail("no member " + Quote(token));
      node = &*it;
    } else if (node->is_array()) {
      size_t index = 0;
      if (!ParseIndex(token, &index) || index >= node->size()) {
        return Fail("no array element " + Quote(token));
      }
      node = &(*node)[index];
    } else {
      return Fail("no member " + Quote(token) + " in a " + node->type_name());
    }
  }
  return node;
}

std::string EscapePointerToken(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quarn::openapi
