// The viewer's Markdown-to-HTML step on any body: nothing from the input
// can run in the page. The HTML holds no <script element, no tag with an
// event-handler attribute (on...), and no URL attribute whose scheme is
// javascript: or vbscript:, or a data: URL other than a PNG, GIF, JPEG,
// WebP or SVG image (the image types the reader shows; a browser runs no
// script of an image). The converter itself writes none of these, so any
// of them came from the input.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "docs.h"
#include "fuzz_check.h"
#include "quarn/text.h"

namespace {

using quarn::fuzz::Escaped;

// An attribute value as a browser sees it: character references decoded
// (the numeric ones and the few named ones that spell URL punctuation).
std::string DecodeReferences(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size();) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    size_t semi = v.find(';', i);
    std::string_view ref = semi == std::string_view::npos ? v.substr(i + 1) : v.substr(i + 1, semi - i - 1);
    size_t next = semi == std::string_view::npos ? v.size() : semi + 1;
    std::string lower = quarn::ToLowerAscii(ref);
    if (lower.starts_with('#')) {
      unsigned long code = 0;
      bool hex = lower.size() > 1 && lower[1] == 'x';
      for (char c : lower.substr(hex ? 2 : 1)) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        if (code > 0x10FFFF) break;
      }
      out += code < 0x80 ? static_cast<char>(code) : '?';
    } else if (lower == "colon") {
      out += ':';
    } else if (lower == "tab") {
      out += '\t';
    } else if (lower == "newline") {
      out += '\n';
    } else {
      out += '&';
      out += ref;
      if (semi != std::string_view::npos) out += ';';
    }
    i = next;
  }
  return out;
}

// Whether a URL runs script when followed: browsers drop ASCII tabs and
// line breaks anywhere and leading controls and spaces, and compare the
// scheme without regard to case.
bool DangerousUrl(std::string_view raw) {
  std::string url;
  for (char c : DecodeReferences(raw)) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (url.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
    url += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (url.starts_with("javascript:") || url.starts_with("vbscript:")) return true;
  if (!url.starts_with("data:")) return false;
  for (std::string_view image : {"data:image/png", "data:image/gif", "data:image/jpeg", "data:image/webp",
                                "data:image/svg+xml"}) {
    if (url.starts_with(image)) return false;
  }
  return true;
}

bool UrlAttribute(std::string_view name) {
  for (std::string_view n : {"href", "src", "action", "formaction", "xlink:href", "data", "poster", "background",
                             "srcset", "cite", "longdesc", "lowsrc", "dynsrc", "ping"}) {
    if (name == n) return true;
  }
  return false;
}

// Walks the tags of the HTML and checks every attribute; returns the
// offending attribute, or "" when all are harmless.
std::string BadAttribute(const std::string& html) {
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '<' || i + 1 >= html.size() || !std::isalpha(static_cast<unsigned char>(html[i + 1]))) continue;
    size_t p = i + 1;
    while (p < html.size() && !std::isspace(static_cast<unsigned char>(html[p])) && html[p] != '>' && html[p] != '/') ++p;
    while (p < html.size() && html[p] != '>') {
      while (p < html.size() && (std::isspace(static_cast<unsigned char>(html[p])) || html[p] == '/')) ++p;
      size_t name_begin = p;
      while (p < html.size() && !std::isspace(static_cast<unsigned char>(html[p])) && html[p] != '=' &&
             html[p] != '>' && html[p] != '/') {
        ++p;
      }
      std::string name = quarn::ToLowerAscii(std::string_view(html).substr(name_begin, p - name_begin));
      while (p < html.size() && std::isspace(static_cast<unsigned char>(html[p]))) ++p;
      std::string value;
      if (p < html.size() && html[p] == '=') {
        ++p;
        while (p < html.size() && std::isspace(static_cast<unsigned char>(html[p]))) ++p;
        if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
          char quote = html[p++];
          size_t end = html.find(quote, p);
          if (end == std::string::npos) end = html.size();
          value = html.substr(p, end - p);
          p = end + 1;
        } else {
          size_t begin = p;
          while (p < html.size() && !std::isspace(static_cast<unsigned char>(html[p])) && html[p] != '>') ++p;
          value = html.substr(begin, p - begin);
        }
      }
      if (name.starts_with("on")) return name;
      if (UrlAttribute(name) && DangerousUrl(value)) return name + "=" + value;
      if (name.empty() && p < html.size() && html[p] != '>') ++p;  // a stray character
    }
    i = p;
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string html = quarn::viz::renderMarkdown(body);
  FUZZ_CHECK(quarn::ToLowerAscii(html).find("<script") == std::string::npos, Escaped(body) + "\n=>\n" + Escaped(html));
  const std::string bad = BadAttribute(html);
  FUZZ_CHECK(bad.empty(), bad + "\n" + Escaped(body) + "\n=>\n" + Escaped(html));
  return 0;
}
