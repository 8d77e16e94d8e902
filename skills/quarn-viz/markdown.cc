#include "markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "quarn/utf8.h"

namespace quarn::viz {
namespace {

// Autolinks of bare addresses are the writer's own (see AutolinkFinder).
constexpr unsigned kDialect = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;

constexpr std::string_view kRawHtmlOmitted = "<!-- raw HTML omitted -->";
constexpr std::string_view kCheckbox = "<input disabled=\"\" type=\"checkbox\"> ";
constexpr std::string_view kCheckedBox = "<input checked=\"\" disabled=\"\" type=\"checkbox\"> ";

struct Entity {
  std::string_view name;
  std::string_view text;
};

// The HTML5 named character references, sorted by name.
constexpr Entity kEntities[] = {
#include "entities.inc"
};

// Text and attribute values: the markup characters and the double quote
// become character references. The text is valid UTF-8 by the time it gets
// here (see MarkdownToHtml).
void appendEscaped(std::string& out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view ref;
    switch (text[i]) {
      case '&': ref = "&amp;"; break;
      case '<': ref = "&lt;"; break;
      case '>': ref = "&gt;"; break;
      case '"': ref = "&quot;"; break;
      default: continue;
    }
    out.append(text.substr(run, i - run));
    out.append(ref);
    run = i + 1;
  }
  out.append(text.substr(run));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text a character reference stands for. md4c hands over anything of
// the form "&name;", "&#digits;" or "&#xhex;"; a name that HTML does not
// know stays literal text. Numeric references give their code point, with
// 0, surrogates and values beyond U+10FFFF as U+FFFD.
void appendEntity(std::string& out, std::string_view ref) {
  if (ref.size() >= 4 && ref[1] == '#') {
    const bool hex = ref[2] == 'x' || ref[2] == 'X';
    uint32_t value = 0;
    for (char c : ref.substr(hex ? 3 : 2, ref.size() - (hex ? 4 : 3))) {
      const int digit = hex ? hexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (digit < 0) {
        out.append(ref);
        return;
      }
      value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(digit), 0x110000);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = kRuneError;
    AppendUtf8(out, static_cast<char32_t>(value));
    return;
  }
  if (ref.size() >= 3) {
    const std::string_view name = ref.substr(1, ref.size() - 2);
    const Entity* end = std::end(kEntities);
    const Entity* it = std::lower_bound(std::begin(kEntities), end, name,
                                        [](const Entity& e, std::string_view n) { return e.name < n; });
    if (it != end && it->name == name) {
      out.append(it->text);
      return;
    }
  }
  out.append(ref);
}

// An attribute of md4c (a destination, title or info string) with its
// escapes already removed: the character references are resolved here.
std::string resolveAttribute(const MD_ATTRIBUTE& attr) {
  std::string out;
  if (attr.size == 0) return out;
  out.reserve(attr.size);
  for (unsigned i = 0; attr.substr_offsets[i] < attr.size; ++i) {
    const std::string_view piece(attr.text + attr.substr_offsets[i],
                                 attr.substr_offsets[i + 1] - attr.substr_offsets[i]);
    switch (attr.substr_types[i]) {
      case MD_TEXT_ENTITY: appendEntity(out, piece); break;
      case MD_TEXT_NULLCHAR: AppendUtf8(out, kRuneError); break;
      default: out.append(piece);
    }
  }
  return out;
}

bool isUrlSafe(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-_.!~*'();/?:@&=+$,#").find(static_cast<char>(c)) != std::string_view::npos;
}

// A destination as it goes into an attribute: bytes outside the URL-safe
// set percent-encoded (an existing %XX kept), then "&" escaped.
void appendUrl(std::string& out, std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (isUrlSafe(c)) {
      out += static_cast<char>(c);
    } else if (c == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
      out += '%';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lowerAscii(s[i]) != prefix[i]) return false;
  }
  return true;
}

// White space and C0 controls at either end; a browser's URL parser drops
// the controls too, so they cannot hide a scheme.
std::string_view trimUrl(std::string_view s) {
  auto blank = [](char32_t r) { return r <= 0x20 || IsUnicodeSpace(r); };
  while (!s.empty()) {
    const DecodedRune r = DecodeRune(s, 0);
    if (!blank(r.rune)) break;
    s.remove_prefix(r.width);
  }
  while (!s.empty()) {
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const DecodedRune r = DecodeRune(s, start);
    if (start + r.width != s.size() || !blank(r.rune)) break;
    s.remove_suffix(r.width);
  }
  return s;
}

// Autolinks for bare addresses, as GitHub writes them: "www." addresses,
// http://, https:// and ftp:// addresses and e-mail addresses found in
// plain text. md4c has its own, but they take quadratic time on a line full
// of addresses, so the writer finds them itself, in one pass over each
// piece of text.

bool isAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Before "www." an address may follow only white space or these.
bool opensAddress(unsigned char c) { return isAsciiSpace(c) || c == '*' || c == '_' || c == '~' || c == '('; }
// Characters beyond ASCII, other than spaces, count as letters of a host
// name (the bytes of one character are looked at one by one).
bool isHostChar(unsigned char c) { return isAsciiAlnum(c) || c == '-' || c == '_'; }

struct Autolink {
  size_t begin = 0;
  size_t end = 0;
  std::string_view prefix;  // put in front of the text to make the destination
};

// A maximal run of host characters and dots, as a domain: where it ends,
// its last two dots and whether its last two segments hold an underscore
// (host names have none). Every "www." inside one run shares that run's
// end, so the run is scanned once for all of them.
struct DomainRun {
  size_t begin = 0, end = 0;
  size_t last_dot = std::string_view::npos, second_dot = std::string_view::npos;
  bool underscore_last = false, underscore_second = false;
};

DomainRun scanDomain(std::string_view text, size_t from) {
  DomainRun run;
  run.begin = from;
  bool underscore = false;  // in the current segment
  size_t i = from;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '.') {
      run.second_dot = run.last_dot;
      run.last_dot = i;
      run.underscore_second = underscore;
      underscore = false;
    } else if (c < 0x80 ? isHostChar(c) : !IsUnicodeSpace(DecodeRune(text, i).rune)) {
      underscore = underscore || c == '_';
    } else {
      break;
    }
  }
  run.end = i;
  run.underscore_last = underscore;
  if (run.last_dot == std::string_view::npos) run.underscore_second = false;
  return run;
}

// Trailing punctuation is not part of an address; nor is a closing
// parenthesis without its opener, nor something like a character
// reference at the end.
size_t trimAddress(std::string_view text, size_t begin, size_t end) {
  int open = 0, close = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] == '(') ++open;
    if (text[i] == ')') ++close;
  }
  while (end > begin) {
    const char c = text[end - 1];
    if (std::string_view("?!.,:*_~'\"").find(c) != std::string_view::npos) {
      --end;
    } else if (c == ';') {
      size_t k = end - 1;
      while (k > begin && isAsciiAlnum(static_cast<unsigned char>(text[k - 1]))) --k;
      end = (k < end - 1 && k > begin && text[k - 1] == '&') ? k - 1 : end - 1;
    } else if (c == ')' && close > open) {
      --close;
      --end;
    } else {
      break;
    }
  }
  return end;
}

size_t addressPathEnd(std::string_view text, size_t from) {
  while (from < text.size() && !isAsciiSpace(static_cast<unsigned char>(text[from])) && text[from] != '<') ++from;
  return from;
}

class AutolinkFinder {
 public:
  // The first address in text at or after from, none starting before
  // floor; boundary tells whether text[0] may start a "www." address.
  std::optional<Autolink> Find(std::string_view text, size_t from, size_t floor, bool boundary) {
    for (size_t i = from; i < text.size(); ++i) {
      const char c = text[i];
      std::optional<Autolink> link;
      if (c == 'w') {
        link = www(text, i, i == 0 ? boundary : opensAddress(static_cast<unsigned char>(text[i - 1])));
      } else if (c == ':') {
        link = scheme(text, i, floor);
      } else if (c == '@') {
        link = email(text, i, floor);
      }
      if (link) return link;
    }
    return std::nullopt;
  }

  // Pieces of text are searched one after the other; a cached run belongs
  // to one piece.
  void Reset() { run_ = DomainRun{}; }

 private:
  const DomainRun& runAt(std::string_view text, size_t at) {
    if (!(at > run_.begin && at < run_.end)) run_ = scanDomain(text, at);
    return run_;
  }

  std::optional<Autolink> www(std::string_view text, size_t i, bool boundary) {
    if (!boundary || text.substr(i, 4) != "www.") return std::nullopt;
    const DomainRun& run = runAt(text, i);
    // The segments of this address's domain are "www", then those of the
    // run after i + 3; the last two may hold no underscore.
    if (run.underscore_last || (run.last_dot != i + 3 && run.underscore_second)) return std::nullopt;
    const size_t end = trimAddress(text, i, addressPathEnd(text, run.end));
    if (end <= i + 4) return std::nullopt;
    return Autolink{i, end, "http://"};
  }

  std::optional<Autolink> scheme(std::string_view text, size_t i, size_t floor) {
    if (text.substr(i, 3) != "://") return std::nullopt;
    size_t begin = i;
    while (begin > floor && isAsciiAlpha(static_cast<unsigned char>(text[begin - 1]))) --begin;
    const std::string_view name = text.substr(begin, i - begin);
    auto is = [&](std::string_view s) {
      if (name.size() != s.size()) return false;
      for (size_t k = 0; k < s.size(); ++k) {
        if (lowerAscii(name[k]) != s[k]) return false;
      }
      return true;
    };
    if (!is("http") && !is("https") && !is("ftp")) return std::nullopt;
    const DomainRun run = scanDomain(text, i + 3);
    if (run.end == i + 3 || run.underscore_last || run.underscore_second) return std::nullopt;
    const size_t end = trimAddress(text, begin, addressPathEnd(text, run.end));
    if (end <= i + 3) return std::nullopt;
    return Autolink{begin, end, ""};
  }

  static bool isLocalChar(unsigned char c) { return isAsciiAlnum(c) || c == '.' || c == '+' || c == '-' || c == '_'; }

  std::optional<Autolink> email(std::string_view text, size_t i, size_t floor) {
    size_t begin = i;
    while (begin > floor && isLocalChar(static_cast<unsigned char>(text[begin - 1]))) --begin;
    if (begin == i) return std::nullopt;
    size_t end = i + 1;
    while (end < text.size() && (isAsciiAlnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                 text[end] == '_' || text[end] == '.')) {
      ++end;
    }
    while (end > i + 1 && text[end - 1] == '.') --end;
    // The domain ends in a letter, as a top-level domain does.
    if (end == i + 1 || !isAsciiAlpha(static_cast<unsigned char>(text[end - 1]))) return std::nullopt;
    if (text.substr(i + 1, end - i - 1).find('.') == std::string_view::npos) return std::nullopt;
    return Autolink{begin, end, "mailto:"};
  }

  DomainRun run_;
};

// One HTML writer per body, fed by md4c's callbacks in document order.
class HtmlWriter {
 public:
  explicit HtmlWriter(size_t size_hint) { out_.reserve(size_hint + size_hint / 4 + 64); }

  std::string Take() { return std::move(out_); }

  int EnterBlock(MD_BLOCKTYPE type, void* detail) {
    if (type != MD_BLOCK_P) flushCheckbox();
    switch (type) {
      case MD_BLOCK_DOC: break;
      case MD_BLOCK_QUOTE: cr(); out_ += "<blockquote>\n"; break;
      case MD_BLOCK_UL: cr(); out_ += "<ul>\n"; break;
      case MD_BLOCK_OL: {
        const unsigned start = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
        cr();
        if (start == 1) {
          out_ += "<ol>\n";
        } else {
          out_ += "<ol start=\"" + std::to_string(start) + "\">\n";
        }
        break;
      }
      case MD_BLOCK_LI: {
        const auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        cr();
        out_ += "<li>";
        // The check box goes in front of the item's first text, inside the
        // paragraph of a loose item.
        if (li->is_task) pending_checkbox_ = li->task_mark == ' ' ? kCheckbox : kCheckedBox;
        break;
      }
      case MD_BLOCK_HR: cr(); out_ += "<hr>\n"; break;
      case MD_BLOCK_H:
        cr();
        out_ += "<h";
        out_ += static_cast<char>('0' + static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        out_ += '>';
        break;
      case MD_BLOCK_CODE: {
        const std::string lang = resolveAttribute(static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang);
        cr();
        out_ += "<pre><code";
        if (!lang.empty()) {
          out_ += " class=\"language-";
          appendEscaped(out_, lang);
          out_ += '"';
        }
        out_ += '>';
        break;
      }
      case MD_BLOCK_HTML:
        cr();
        out_ += kRawHtmlOmitted;
        out_ += '\n';
        in_html_block_ = true;
        break;
      case MD_BLOCK_P:
        cr();
        out_ += "<p>";
        flushCheckbox();
        break;
      case MD_BLOCK_TABLE: cr(); out_ += "<table>\n"; break;
      case MD_BLOCK_THEAD: out_ += "<thead>\n"; break;
      case MD_BLOCK_TBODY: out_ += "<tbody>\n"; break;
      case MD_BLOCK_TR: out_ += "<tr>\n"; break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: {
        ++cell_depth_;
        out_ += type == MD_BLOCK_TH ? "<th" : "<td";
        switch (static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align) {
          case MD_ALIGN_LEFT: out_ += " style=\"text-align:left\""; break;
          case MD_ALIGN_CENTER: out_ += " style=\"text-align:center\""; break;
          case MD_ALIGN_RIGHT: out_ += " style=\"text-align:right\""; break;
          default: break;
        }
        out_ += '>';
        break;
      }
    }
    html_last_ = 0;
    prev_ = '\n';
    return 0;
  }

  int LeaveBlock(MD_BLOCKTYPE type, void* detail) {
    flushCheckbox();
    switch (type) {
      case MD_BLOCK_DOC: break;
      case MD_BLOCK_QUOTE: cr(); out_ += "</blockquote>\n"; break;
      case MD_BLOCK_UL: cr(); out_ += "</ul>\n"; break;
      case MD_BLOCK_OL: cr(); out_ += "</ol>\n"; break;
      case MD_BLOCK_LI: out_ += "</li>\n"; break;
      case MD_BLOCK_HR: break;
      case MD_BLOCK_H:
        out_ += "</h";
        out_ += static_cast<char>('0' + static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        out_ += ">\n";
        break;
      case MD_BLOCK_CODE: out_ += "</code></pre>\n"; break;
      case MD_BLOCK_HTML: in_html_block_ = false; break;
      case MD_BLOCK_P: out_ += "</p>\n"; break;
      case MD_BLOCK_TABLE: out_ += "</table>\n"; break;
      case MD_BLOCK_THEAD: out_ += "</thead>\n"; break;
      case MD_BLOCK_TBODY: out_ += "</tbody>\n"; break;
      case MD_BLOCK_TR: out_ += "</tr>\n"; break;
      case MD_BLOCK_TH:
        --cell_depth_;
        out_ += "</th>\n";
        break;
      case MD_BLOCK_TD:
        --cell_depth_;
        out_ += "</td>\n";
        break;
    }
    html_last_ = 0;
    prev_ = '\n';
    return 0;
  }

  int EnterSpan(MD_SPANTYPE type, void* detail) {
    flushCheckbox();
    html_last_ = 0;
    prev_ = type == MD_SPAN_EM || type == MD_SPAN_STRONG || type == MD_SPAN_DEL ? '*' : '[';
    if (image_depth_ > 0) {
      // Inside an image description only the plain text counts, for alt.
      if (type == MD_SPAN_IMG) ++image_depth_;
      return 0;
    }
    switch (type) {
      case MD_SPAN_EM: out_ += "<em>"; break;
      case MD_SPAN_STRONG: out_ += "<strong>"; break;
      case MD_SPAN_CODE: out_ += "<code>"; break;
      case MD_SPAN_DEL: out_ += "<del>"; break;
      case MD_SPAN_A: {
        const auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
        ++link_depth_;
        out_ += "<a href=\"";
        appendDestination(a->href);
        out_ += '"';
        appendTitle(a->title);
        out_ += '>';
        break;
      }
      case MD_SPAN_IMG: {
        const auto* img = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
        out_ += "<img src=\"";
        appendDestination(img->src);
        out_ += "\" alt=\"";
        image_title_ = resolveAttribute(img->title);
        image_depth_ = 1;
        break;
      }
      default: break;  // spans of dialect flags that are not set
    }
    return 0;
  }

  int LeaveSpan(MD_SPANTYPE type) {
    html_last_ = 0;
    prev_ = type == MD_SPAN_EM || type == MD_SPAN_STRONG || type == MD_SPAN_DEL ? '*' : ')';
    if (image_depth_ > 0) {
      if (type == MD_SPAN_IMG && --image_depth_ == 0) {
        out_ += '"';
        if (!image_title_.empty()) {
          out_ += " title=\"";
          appendEscaped(out_, image_title_);
          out_ += '"';
        }
        out_ += '>';
      }
      return 0;
    }
    switch (type) {
      case MD_SPAN_EM: out_ += "</em>"; break;
      case MD_SPAN_STRONG: out_ += "</strong>"; break;
      case MD_SPAN_CODE: out_ += "</code>"; break;
      case MD_SPAN_DEL: out_ += "</del>"; break;
      case MD_SPAN_A:
        --link_depth_;
        out_ += "</a>";
        break;
      default: break;
    }
    return 0;
  }

  int Text(MD_TEXTTYPE type, std::string_view text) {
    flushCheckbox();
    if (in_html_block_) return 0;
    if (type == MD_TEXT_HTML) {
      rawHtml(text);
      prev_ = '>';
      return 0;
    }
    html_last_ = 0;
    switch (type) {
      case MD_TEXT_NULLCHAR: AppendUtf8(out_, kRuneError); break;
      case MD_TEXT_BR: out_ += image_depth_ > 0 ? " " : "<br>\n"; break;
      case MD_TEXT_SOFTBR: out_ += image_depth_ > 0 ? " " : "\n"; break;
      case MD_TEXT_ENTITY: {
        std::string resolved;
        appendEntity(resolved, text);
        appendEscaped(out_, resolved);
        break;
      }
      case MD_TEXT_NORMAL:
        if (link_depth_ == 0 && image_depth_ == 0) {
          appendAutolinked(text);
        } else {
          appendEscaped(out_, text);
        }
        break;
      case MD_TEXT_CODE:
        if (cell_depth_ > 0 && text.find("\\|") != std::string_view::npos) {
          // In a table cell "\|" is a bar even inside a code span.
          std::string bars;
          for (size_t i = 0; i < text.size(); ++i) {
            if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|')) bars += text[i];
          }
          appendEscaped(out_, bars);
        } else {
          appendEscaped(out_, text);
        }
        break;
      default: appendEscaped(out_, text);
    }
    prev_ = type == MD_TEXT_BR || type == MD_TEXT_SOFTBR ? '\n' : text.empty() ? prev_ : text.back();
    return 0;
  }

 private:
  // A line break unless the output already ends in one, so that every
  // block starts on a line of its own.
  void cr() {
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }

  // Plain text with its bare addresses written as links.
  void appendAutolinked(std::string_view text) {
    autolinks_.Reset();
    size_t done = 0;
    while (std::optional<Autolink> link = autolinks_.Find(text, done, done, opensAddress(prev_))) {
      appendEscaped(out_, text.substr(done, link->begin - done));
      const std::string_view shown = text.substr(link->begin, link->end - link->begin);
      out_ += "<a href=\"";
      appendUrl(out_, std::string(link->prefix) + std::string(shown));
      out_ += "\">";
      appendEscaped(out_, shown);
      out_ += "</a>";
      done = link->end;
    }
    appendEscaped(out_, text.substr(done));
  }

  void flushCheckbox() {
    if (pending_checkbox_.empty()) return;
    out_ += pending_checkbox_;
    pending_checkbox_ = {};
  }

  void appendDestination(const MD_ATTRIBUTE& attr) {
    const std::string url = resolveAttribute(attr);
    if (!IsDangerousUrl(url)) appendUrl(out_, url);
  }

  void appendTitle(const MD_ATTRIBUTE& attr) {
    if (attr.size == 0) return;
    out_ += " title=\"";
    appendEscaped(out_, resolveAttribute(attr));
    out_ += '"';
  }

  // md4c hands over one inline HTML piece (a tag, comment, processing
  // instruction, declaration or CDATA section) per callback, except that a
  // piece running over several lines comes line by line, with its line
  // breaks and the white space before them as callbacks of their own. So a
  // callback starts a new piece when it opens with "<" right after other
  // events or right after a callback that closed a piece with ">". Each
  // piece becomes one comment; inside an image description it is dropped.
  void rawHtml(std::string_view text) {
    const bool starts = !text.empty() && text.front() == '<' && (html_last_ == 0 || html_last_ == '>');
    if (starts && image_depth_ == 0) out_ += kRawHtmlOmitted;
    if (!text.empty()) html_last_ = static_cast<unsigned char>(text.back());
  }

  std::string out_;
  bool in_html_block_ = false;
  unsigned char html_last_ = 0;  // last character of the raw HTML just before; 0 after other events
  int image_depth_ = 0;          // nesting of images; >0 while writing an alt text
  std::string image_title_;
  std::string_view pending_checkbox_;  // a task item's box, not yet written
  int link_depth_ = 0;                 // no autolinks inside links
  int cell_depth_ = 0;                 // inside a table cell
  // The source character before the next text, as far as it matters for
  // an address that starts the text: a line break, an emphasis delimiter or
  // something else.
  unsigned char prev_ = '\n';
  AutolinkFinder autolinks_;
};

int enterBlock(MD_BLOCKTYPE type, void* detail, void* writer) {
  return static_cast<HtmlWriter*>(writer)->EnterBlock(type, detail);
}
int leaveBlock(MD_BLOCKTYPE type, void* detail, void* writer) {
  return static_cast<HtmlWriter*>(writer)->LeaveBlock(type, detail);
}
int enterSpan(MD_SPANTYPE type, void* detail, void* writer) {
  return static_cast<HtmlWriter*>(writer)->EnterSpan(type, detail);
}
int leaveSpan(MD_SPANTYPE type, void*, void* writer) { return static_cast<HtmlWriter*>(writer)->LeaveSpan(type); }
int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* writer) {
  return static_cast<HtmlWriter*>(writer)->Text(type, std::string_view(data, size));
}

}  // namespace

bool IsDangerousUrl(std::string_view url) {
  std::string_view u = trimUrl(url);
  // Tabs and line breaks inside an address are dropped by the browser too.
  std::string compact;
  if (u.find_first_of("\t\n\r") != std::string_view::npos) {
    for (char c : u) {
      if (c != '\t' && c != '\n' && c != '\r') compact += c;
    }
    u = compact;
  }
  if (startsWithNoCase(u, "data:")) {
    for (std::string_view allowed : {"data:image/png", "data:image/gif", "data:image/jpeg", "data:image/webp",
                                     "data:image/svg+xml"}) {
      if (startsWithNoCase(u, allowed)) return false;
    }
    return true;
  }
  return startsWithNoCase(u, "javascript:") || startsWithNoCase(u, "vbscript:") || startsWithNoCase(u, "file:");
}

std::optional<std::string> MarkdownToHtml(std::string_view body) {
  // md4c reads raw bytes; a body that is not valid UTF-8 is repaired first
  // so that text, attributes and destinations all see U+FFFD alike.
  std::string repaired;
  if (!IsValidUtf8(body)) {
    repaired = ReplaceInvalidUtf8(body);
    body = repaired;
  }
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);  // a byte order mark is no text
  if (body.size() > std::numeric_limits<MD_SIZE>::max()) return std::nullopt;
  MD_PARSER parser{};
  parser.flags = kDialect;
  parser.enter_block = enterBlock;
  parser.leave_block = leaveBlock;
  parser.enter_span = enterSpan;
  parser.leave_span = leaveSpan;
  parser.text = text;
  HtmlWriter writer(body.size());
  if (md_parse(body.data(), static_cast<MD_SIZE>(body.size()), &parser, &writer) != 0) return std::nullopt;
  return writer.Take();
}

}  // namespace quarn::viz
