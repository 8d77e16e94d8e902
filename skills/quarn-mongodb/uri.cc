#include "uri.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "quarn/text.h"

namespace quarn::mongodb {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Percent-decoding; ok turns false on a malformed escape.
std::string percentDecode(std::string_view s, bool& ok) {
  std::string out;
  ok = true;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) {
      ok = false;
      return out;
    }
    out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
    i += 2;
  }
  return out;
}

bool validScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

// Characters a URL allows in its user information.
bool validUserinfo(std::string_view s) {
  static constexpr std::string_view kAllowed = "-._:~!$&'()*+,;=%@";
  return std::all_of(s.begin(), s.end(), [](char c) {
    return isAlpha(c) || isDigit(c) || kAllowed.find(c) != std::string_view::npos;
  });
}

bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Where the user information of a URL-shaped string ends: the index of the
// last "@" of the authority (which runs from after "://" to the first of
// the given stop characters), or npos.
size_t userinfoEnd(std::string_view uri, size_t authority_start, std::string_view stops) {
  size_t end = uri.find_first_of(stops, authority_start);
  if (end == std::string_view::npos) end = uri.size();
  std::string_view authority = uri.substr(authority_start, end - authority_start);
  size_t at = authority.rfind('@');
  return at == std::string_view::npos ? at : authority_start + at;
}

// The user information of a connection string, or empty when it has none.
std::string_view userinfoOf(std::string_view uri) {
  size_t sep = uri.find("://");
  if (sep == std::string_view::npos) return {};
  size_t start = sep + 3;
  size_t at = userinfoEnd(uri, start, "/?#");
  if (at == std::string_view::npos) at = userinfoEnd(uri, start, "/");
  if (at == std::string_view::npos) return {};
  return uri.substr(start, at - start);
}

}  // namespace

std::string resolveURI(const std::string& flag_value) {
  if (!flag_value.empty()) return flag_value;
  const char* env = std::getenv("MONGODB_URI");
  return env ? env : "";
}

std::string stripCreds(std::string_view uri) {
  size_t sep = uri.find("://");
  if (sep == std::string_view::npos) return std::string(uri);
  size_t start = sep + 3;
  // As a URL: the authority ends at the path, the query or the fragment,
  // and the user information must be well formed.
  bool url_ok = validScheme(uri.substr(0, sep)) && !hasControl(uri);
  size_t at = userinfoEnd(uri, start, "/?#");
  if (url_ok && at != std::string_view::npos) {
    std::string_view info = uri.substr(start, at - start);
    bool decoded = false;
    percentDecode(info, decoded);
    url_ok = validUserinfo(info) && decoded;
  }
  if (!url_ok) at = userinfoEnd(uri, start, "/");
  if (at == std::string_view::npos) return std::string(uri);
  std::string out(uri.substr(0, start));
  out += uri.substr(at + 1);
  return out;
}

std::string RedactCreds(std::string_view text, std::string_view uri) {
  std::string_view info = userinfoOf(uri);
  if (info.empty()) return std::string(text);
  std::string out = ReplaceAll(text, uri, stripCreds(uri));
  out = ReplaceAll(out, std::string(info) + "@", "[redacted]@");
  out = ReplaceAll(out, info, "[redacted]");
  // A raw "@" inside the password makes the driver read the rest of the
  // password as part of the host, which its errors then quote.
  for (size_t at = info.find('@'); at != std::string_view::npos; at = info.find('@', at + 1)) {
    out = ReplaceAll(out, std::string(info.substr(at + 1)) + "@", "[redacted]@");
  }
  size_t colon = info.find(':');
  if (colon != std::string_view::npos && colon + 1 < info.size()) {
    std::string_view password = info.substr(colon + 1);
    bool ok = false;
    std::string decoded = percentDecode(password, ok);
    out = ReplaceAll(out, password, "[redacted]");
    if (ok && !decoded.empty()) out = ReplaceAll(out, decoded, "[redacted]");
  }
  return out;
}

std::vector<std::string> filterAndSort(const std::vector<std::string>& names,
                                       std::string_view filter) {
  std::vector<std::string> kept;
  if (TrimSpace(filter).empty()) {
    kept = names;
  } else {
    std::set<std::string, std::less<>> wanted;
    for (std::string_view piece : Split(filter, ",")) wanted.emplace(TrimSpace(piece));
    for (const std::string& name : names) {
      if (wanted.contains(name)) kept.push_back(name);
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace quarn::mongodb
