// Markdown bodies of 1-2 MB each in the shapes that drive parsers into
// quadratic time or deep recursion, with what their HTML must hold. Shared
// by the end-to-end test, which renders them as a bundle, and by the render
// benchmark, which times them.
#ifndef QUARN_TESTS_PATHOLOGICAL_CORPUS_H_
#define QUARN_TESTS_PATHOLOGICAL_CORPUS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::testing {

// A piece of HTML and how many times the body's HTML holds it.
struct Expect {
  std::string piece;
  size_t count;
};

struct Shape {
  std::string name;
  std::string body;
  std::vector<Expect> expect;
};

inline std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out.append(s);
  return out;
}

inline size_t CountOf(std::string_view text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

inline std::vector<Shape> PathologicalCorpus() {
  std::vector<Shape> shapes;
  auto add = [&](std::string name, std::string body, std::vector<Expect> expect) {
    shapes.push_back(Shape{std::move(name), std::move(body), std::move(expect)});
  };

  {  // A table 30,000 columns wide with twenty rows.
    const size_t cols = 30000, rows = 20;
    std::string body = std::string("|").append(Repeat("h|", cols)).append("\n|").append(Repeat("---|", cols)) + "\n";
    for (size_t r = 0; r < rows; ++r) body.append("|").append(Repeat("x|", cols)).append("\n");
    add("wide-table", body, {{"<table>", 1}, {"<th>h</th>", cols}, {"<td>x</td>", cols * rows}, {"<tr>", rows + 1}});
  }
  // Block quote markers, then link openers, then emphasis openers, on one line.
  add("quotes-links-emphasis", Repeat("> ", 100000) + Repeat("[x](", 50000) + Repeat("*a **a ", 200000),
      {{"<blockquote>", 100000}, {"</blockquote>", 100000}, {"[x](", 50000}, {"<a ", 0}});
  add("nested-emphasis", Repeat("*a **a ", 100000) + "b" + Repeat(" a** a*", 100000),
      {{"<em>", 100000}, {"<strong>", 100000}, {"</strong>", 100000}, {"</em>", 100000}});
  add("emphasis-openers", Repeat("_a ", 500000), {{"<em>", 0}, {"_a ", 499999}});
  add("emphasis-closers", Repeat("a_ ", 500000), {{"<em>", 0}, {"a_ ", 499999}});
  add("mismatched-emphasis", Repeat("*a_ ", 400000), {{"<em>", 0}, {"*a_ ", 399999}});
  add("strong-openers", Repeat("**a ", 400000), {{"<strong>", 0}, {"**a ", 399999}});
  add("nested-brackets", Repeat("[", 500000) + "a" + Repeat("]", 500000), {{"<a ", 0}, {"[[[[", 125000}});
  add("link-openers", Repeat("[a", 600000), {{"<a ", 0}, {"[a", 600000}});
  add("link-closers", Repeat("a]", 600000), {{"<a ", 0}, {"a]", 600000}});
  add("link-openers-emphasis-closers", Repeat("[ a_", 300000), {{"<a ", 0}, {"<em>", 0}});
  add("unclosed-links", Repeat("[a](<b", 250000), {{"<a ", 0}, {"[a](&lt;b", 250000}});
  add("unclosed-link-titles", Repeat("[a](b \"", 250000), {{"<a ", 0}});
  add("nested-links", Repeat("[a](b) [", 200000), {{"<a href=\"b\">a</a>", 200000}});
  add("images-in-links", Repeat("[![a](b)](c) ", 120000), {{"<a href=\"c\"><img src=\"b\" alt=\"a\"></a>", 120000}});
  {  // Quotes nested in quotes, each line one level deeper.
    std::string body;
    for (size_t i = 1; i <= 1000; ++i) body += Repeat("> ", i) + "a\n";
    add("nested-quote-lines", body, {{"<blockquote>", 1000}, {"</blockquote>", 1000}});
  }
  {  // A list nested 1,000 levels deep.
    std::string body;
    for (size_t i = 0; i < 1000; ++i) body += std::string(2 * i, ' ') + "* a\n";
    add("deep-list", body, {{"<ul>", 1000}, {"<li>a", 1000}, {"</ul>", 1000}});
  }
  add("quote-list-nesting", Repeat("> - ", 250000) + "a",
      {{"<blockquote>", 250000}, {"<ul>", 250000}, {"</li>", 250000}});
  {  // Backtick runs of every length from 1 to 1,500: no two match.
    std::string body;
    for (size_t i = 1; i <= 1500; ++i) body.append("e").append(i, '`');
    add("backtick-runs", body, {{"<code>", 0}});
  }
  add("code-spans", Repeat("`a` ", 400000), {{"<code>a</code>", 400000}});
  add("unclosed-comments", std::string("</").append(Repeat("<!--", 300000)), {{"<!-- raw", 0}, {"&lt;!--", 300000}});
  add("unclosed-html-attributes", Repeat("<a href=\"", 150000), {{"<!-- raw", 0}, {"&lt;a href=&quot;", 150000}});
  add("raw-html-pieces", Repeat("<b>a</b>", 150000), {{"<!-- raw HTML omitted -->a<!-- raw HTML omitted -->", 150000}});
  add("entities", Repeat("&amp;&#x41;&copy;&nosuch; ", 60000), {{"&amp;A\xC2\xA9&amp;nosuch;", 60000}});
  {  // 50,000 reference definitions and a paragraph using each.
    std::string defs, refs;
    for (size_t i = 0; i < 50000; ++i) {
      defs += "[r" + std::to_string(i) + "]: /u" + std::to_string(i) + "\n";
      refs += "[r" + std::to_string(i) + "] ";
    }
    add("reference-definitions", defs + "\n" + refs, {{"<a href=\"/u", 50000}, {"<a href=\"/u49999\">r49999</a>", 1}});
  }
  {  // A table of 100,000 rows.
    std::string body = "| a | b |\n|---|---|\n" + Repeat("| 1 | 2 |\n", 100000);
    add("long-table", body, {{"<tr>", 100001}, {"<td>1</td>", 100000}});
  }
  add("bare-autolinks", Repeat("www.example.com/a http://x.org/b c@d.org ", 40000),
      {{"<a href=\"http://www.example.com/a\">", 40000}, {"<a href=\"http://x.org/b\">", 40000},
       {"<a href=\"mailto:c@d.org\">", 40000}});
  add("autolink-near-misses", Repeat("a@b@c www. http:// ", 80000), {{"<p>", 1}});
  add("underscored-www-runs", Repeat("_www.", 300000), {{"<a ", 0}});
  add("closing-parentheses", "http://a.org/" + std::string(1000000, ')'), {{"<a href=\"http://a.org/\">", 1}});
  add("email-rewinds", Repeat("a.", 500000) + "@b.org " + Repeat("ab@", 300000),
      {{"<a href=\"mailto:", 1}});
  add("hard-breaks", Repeat("a  \n", 400000), {{"<br>\n", 399999}});
  add("many-lines-one-paragraph", Repeat("line of prose\n", 120000), {{"<p>", 1}, {"line of prose\n", 119999}});
  return shapes;
}

}  // namespace quarn::testing

#endif  // QUARN_TESTS_PATHOLOGICAL_CORPUS_H_
