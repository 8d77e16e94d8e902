/*
 * Compares rendered Markdown byte for byte with the expected HTML, so a changed newline, attribute
 * order or escape fails a test. Tests with fixed inputs pass a table of Markdown and HTML pairs to
 * one helper, which renders each pair and reports mismatches by input. Where inputs follow a
 * pattern or are very large, loops build both the input and the expected text. The last test skips
 * Markdown and gives already resolved addresses straight to the destination check. The tests share
 * no state, so they can run in any order.
 */
#include "markdown.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn::viz {
namespace {

// One rendering check. Both members are std::string rather than C strings so that a row can hold a
// NUL byte when it is built with an explicit length.
struct Case {
  std::string md;
  std::string html;
};

// Must return void, because ASSERT_TRUE leaves the function with a bare return. A row that yields
// nullopt therefore ends its table and later rows are not tried, while a wrong rendering is only
// recorded and the loop goes on.
void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::optional<std::string> html = MarkdownToHtml(c.md);
    // Guards the dereference below. The Markdown is streamed into both messages because a failure
    // is reported at this helper's line, which does not tell which row failed.
    ASSERT_TRUE(html.has_value()) << c.md;
    EXPECT_EQ(*html, c.html) << "Markdown: " << c.md;
  }
}

// The list rows pin tight against loose: "- a" directly followed by "- b" gives bare text in each
// item, while a blank line between them wraps each item's text in a paragraph. The change from
// "4." to "1)" starts a second list, and the start attribute appears only on the list that begins
// at 3, not on the one that begins at 1.
TEST(MarkdownToHtmlTest, CommonMarkBasics) {
  // Image descriptions are flattened to plain text: "a ![b](c) [d](e)", a line break and "f"
  // become the alt text "a b d f", with inner destinations dropped and the break turned into a
  // space. Only the first word of a fence's info string reaches the class, so "js  extra" gives
  // language-js. A leading byte order mark is dropped, otherwise the heading after it would not
  // start its line.
  ExpectAll({
      {"", ""},
      {"\xEF\xBB\xBF# Title", "<h1>Title</h1>\n"},
      {"# Title\n", "<h1>Title</h1>\n"},
      {"Title\n===\n\nSub *x*\n---\n###### six ##\n", "<h1>Title</h1>\n<h2>Sub <em>x</em></h2>\n<h6>six</h6>\n"},
      {"a *em* **strong** `co<de>` \\*lit\\*", "<p>a <em>em</em> <strong>strong</strong> <code>co&lt;de&gt;</code> *lit*</p>\n"},
      {"one\ntwo", "<p>one\ntwo</p>\n"},
      {"hard  \nbreak\\\nagain", "<p>hard<br>\nbreak<br>\nagain</p>\n"},
      {"> quote\n> > deeper\n", "<blockquote>\n<p>quote</p>\n<blockquote>\n<p>deeper</p>\n</blockquote>\n</blockquote>\n"},
      {"- a\n- b\n", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
      {"- a\n\n- b\n", "<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n"},
      {"- a\n  - b\n- c\n", "<ul>\n<li>a\n<ul>\n<li>b</li>\n</ul>\n</li>\n<li>c</li>\n</ul>\n"},
      {"3. x\n4. y\n\n1) z\n", "<ol start=\"3\">\n<li>x</li>\n<li>y</li>\n</ol>\n<ol>\n<li>z</li>\n</ol>\n"},
      {"***\n", "<hr>\n"},
      {"```js  extra\nif (a < b && c) {}\n```\n",
       "<pre><code class=\"language-js\">if (a &lt; b &amp;&amp; c) {}\n</code></pre>\n"},
      {"~~~ a&amp;\"b\nx\n~~~\n", "<pre><code class=\"language-a&amp;&quot;b\">x\n</code></pre>\n"},
      {"    indented\n", "<pre><code>indented\n</code></pre>\n"},
      {"[t](http://e.com/a \"Ti&quot;tle\")", "<p><a href=\"http://e.com/a\" title=\"Ti&quot;tle\">t</a></p>\n"},
      {"![alt *x* `y`](i.png \"T\")", "<p><img src=\"i.png\" alt=\"alt x y\" title=\"T\"></p>\n"},
      {"![a ![b](c) [d](e)\nf](g)", "<p><img src=\"g\" alt=\"a b d f\"></p>\n"},
      {"[![i](s.png)](t.md)", "<p><a href=\"t.md\"><img src=\"s.png\" alt=\"i\"></a></p>\n"},
      {"[ref] and [x][ref]\n\n[ref]: /url 'T'\n",
       "<p><a href=\"/url\" title=\"T\">ref</a> and <a href=\"/url\" title=\"T\">x</a></p>\n"},
      {"<http://e.com/a> <me@e.com>", "<p><a href=\"http://e.com/a\">http://e.com/a</a> <a href=\"mailto:me@e.com\">me@e.com</a></p>\n"},
      {"a & b < c > d \"e\" 'f'", "<p>a &amp; b &lt; c &gt; d &quot;e&quot; 'f'</p>\n"},
  });
}

// A backslash before a pipe is consumed inside a table cell, even within a code span, but stays in
// a code span outside a table; the two code rows hold both halves of that rule. A table with a
// head and no rows gets no tbody element.
TEST(MarkdownToHtmlTest, GithubExtensions) {
  ExpectAll({
      {"| a | b |\n|---|---|\n| 1 | 2 |\n",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n"
       "<tr>\n<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n"},
      // Aligned columns; a short row gets empty cells, extra cells are dropped.
      {"| l | c | r |\n|:--|:-:|--:|\n| 1 |\n| 1 | 2 | 3 | 4 |\n",
       "<table>\n<thead>\n<tr>\n<th style=\"text-align:left\">l</th>\n<th style=\"text-align:center\">c</th>\n"
       "<th style=\"text-align:right\">r</th>\n</tr>\n</thead>\n<tbody>\n"
       "<tr>\n<td style=\"text-align:left\">1</td>\n<td style=\"text-align:center\"></td>\n"
       "<td style=\"text-align:right\"></td>\n</tr>\n"
       "<tr>\n<td style=\"text-align:left\">1</td>\n<td style=\"text-align:center\">2</td>\n"
       "<td style=\"text-align:right\">3</td>\n</tr>\n</tbody>\n</table>\n"},
      {"| only | head |\n| --- | --- |\n", "<table>\n<thead>\n<tr>\n<th>only</th>\n<th>head</th>\n</tr>\n</thead>\n</table>\n"},
      {"| *a* | `\\|` |\n|---|---|\n| `a\\|b` c\\|d | `\\` |\n",
       "<table>\n<thead>\n<tr>\n<th><em>a</em></th>\n<th><code>|</code></th>\n</tr>\n</thead>\n<tbody>\n"
       "<tr>\n<td><code>a|b</code> c|d</td>\n<td><code>\\</code></td>\n</tr>\n</tbody>\n</table>\n"},
      {"`a\\|b`", "<p><code>a\\|b</code></p>\n"},
      {"~~old~~ ~one~ new", "<p><del>old</del> <del>one</del> new</p>\n"},
      {"- [x] done\n- [ ] open\n- [X] Done\n",
       "<ul>\n<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> done</li>\n"
       "<li><input disabled=\"\" type=\"checkbox\"> open</li>\n"
       "<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> Done</li>\n</ul>\n"},
      {"- [x] loose\n\n- [ ] item\n",
       "<ul>\n<li>\n<p><input checked=\"\" disabled=\"\" type=\"checkbox\"> loose</p>\n</li>\n"
       "<li>\n<p><input disabled=\"\" type=\"checkbox\"> item</p>\n</li>\n</ul>\n"},
      {"www.example.com\nnext", "<p><a href=\"http://www.example.com\">www.example.com</a>\nnext</p>\n"},
      {"See www.e.com/a_b?q=1&r=2. Or https://e.org/x(y)), ftp://f.net/z! HTTP://E.ORG/?",
       "<p>See <a href=\"http://www.e.com/a_b?q=1&amp;r=2\">www.e.com/a_b?q=1&amp;r=2</a>. Or "
       "<a href=\"https://e.org/x(y)\">https://e.org/x(y)</a>), <a href=\"ftp://f.net/z\">ftp://f.net/z</a>! "
       "<a href=\"HTTP://E.ORG/\">HTTP://E.ORG/</a>?</p>\n"},
      {"(www.e.com) *www.e.com* xwww.e.com www.e_x.com www.e.com/a&amp; www.e.com/b&hl;",
       "<p>(<a href=\"http://www.e.com\">www.e.com</a>) <em><a href=\"http://www.e.com\">www.e.com</a></em> "
       "xwww.e.com www.e_x.com <a href=\"http://www.e.com/a\">www.e.com/a</a>&amp; "
       "<a href=\"http://www.e.com/b\">www.e.com/b</a>&amp;hl;</p>\n"},
      {"mail a.b-c_d+e@x.org. or x@y, z@w.org_ q@r.s. pkg@1.2.0",
       "<p>mail <a href=\"mailto:a.b-c_d+e@x.org\">a.b-c_d+e@x.org</a>. or x@y, z@w.org_ "
       "<a href=\"mailto:q@r.s\">q@r.s</a>. pkg@1.2.0</p>\n"},
      {"[www.e.com](u) `www.e.com` www.e.com<b>",
       "<p><a href=\"u\">www.e.com</a> <code>www.e.com</code> <a href=\"http://www.e.com\">www.e.com</a>"
       "<!-- raw HTML omitted --></p>\n"},
  });
}

// Each inline tag gets its own placeholder, so a closing tag directly followed by an opening one
// gives two in a row. An HTML block gives one for the whole block, including the "*x*" inside it,
// which is not rendered as emphasis. Inside an image description tags leave nothing, since the alt
// attribute takes text only. An unfinished tag such as "a <b" is ordinary text and is escaped.
TEST(MarkdownToHtmlTest, RawHtmlOmitted) {
  ExpectAll({
      {"<script>alert(1)</script>\n", "<!-- raw HTML omitted -->\n"},
      {"<div>\n*x*\n</div>\n\nafter\n", "<!-- raw HTML omitted -->\n<p>after</p>\n"},
      {"- <div>\n  x\n  </div>\n", "<ul>\n<li>\n<!-- raw HTML omitted -->\n</li>\n</ul>\n"},
      {"a <b onclick=\"x\">b</b><i>c</i>",
       "<p>a <!-- raw HTML omitted -->b<!-- raw HTML omitted --><!-- raw HTML omitted -->c"
       "<!-- raw HTML omitted --></p>\n"},
      // A tag or comment over several lines is one piece.
      {"a <span  \nclass=\"x\"\ntitle=\"y>\n<\">b</span>\n<i>", "<p>a <!-- raw HTML omitted -->b<!-- raw HTML omitted -->\n"
                                                          "<!-- raw HTML omitted --></p>\n"},
      {"a <!-- c\nd --> e <?php x ?> <![CDATA[y]]> <!DOCTYPE z>",
       "<p>a <!-- raw HTML omitted --> e <!-- raw HTML omitted --> <!-- raw HTML omitted --> "
       "<!-- raw HTML omitted --></p>\n"},
      {"![a <b>x</b>](i.png)", "<p><img src=\"i.png\" alt=\"a x\"></p>\n"},
      {"| <img src=x onerror=y> |\n|---|\n", "<table>\n<thead>\n<tr>\n<th><!-- raw HTML omitted --></th>\n</tr>\n</thead>\n</table>\n"},
      {"a <b", "<p>a &lt;b</p>\n"},
  });
}

// Only the destination is emptied: the element, its text and its title remain. The rows cover
// inline links, images, autolinks and reference definitions, since each is a separate way for a
// destination to enter the page.
TEST(MarkdownToHtmlTest, DangerousDestinationsAreEmptied) {
  // Trimming covers control characters and non-ASCII spaces such as U+3000, not just blanks. The
  // row with a line feed between "java" and "script" shows that one inside the scheme does not
  // hide it either; browsers drop tabs and newlines when they parse a URL, so they would see the
  // joined word.
  ExpectAll({
      {"[x](javascript:alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"[x](JavaScript:alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"[x](vbscript:x)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](VBScript:x)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](file:///etc/passwd)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](FILE:///etc/passwd)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](data:text/html;base64,AA)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](DATA:text/html,x)", "<p><a href=\"\">x</a></p>\n"},
      {"![x](data:image/bmp;base64,AA)", "<p><img src=\"\" alt=\"x\"></p>\n"},
      {"![x](data:image)", "<p><img src=\"\" alt=\"x\"></p>\n"},
      {"<javascript:alert(1)>", "<p><a href=\"\">javascript:alert(1)</a></p>\n"},
      {"[x]\n\n[x]: javascript:alert(1)\n", "<p><a href=\"\">x</a></p>\n"},
      {"[x](javascript:a \"t\")", "<p><a href=\"\" title=\"t\">x</a></p>\n"},
      // Spelled with escapes, character references, spaces and controls.
      {"[x](javascript\\:alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"[x](&#106;avascript:alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"[x](&#X6A;ava&#x73;cript&colon;alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"[x](&#x64;ata:text/html,x)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](<  javascript:x>)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](&#x09;&#x01;javascript:x)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](java&#x0A;script:x)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](&#x3000;javascript:x)", "<p><a href=\"\">x</a></p>\n"},
  });
}

// Five types times three prefixes give fifteen addresses, each tried as an image and as a link.
// The address must come out exactly as spelled: the comparison ignores case, but the output is not
// lowercased, and ":", "/", "+", ";", "," and "=" are not percent-encoded.
TEST(MarkdownToHtmlTest, AllowedImageData) {
  for (std::string type : {"png", "gif", "jpeg", "webp", "svg+xml"}) {
    for (std::string prefix : {"data:image/", "DATA:IMAGE/", "Data:Image/"}) {
      // A copy, because the type is used again with the next prefix and must still be lowercase
      // there.
      std::string spelled = type;
      // True only for the all-capitals prefix; "Data:Image/" has a lowercase second letter and
      // keeps the lowercase type.
      if (prefix[0] == 'D' && prefix[1] == 'A') {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : spelled) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      const std::string url = prefix + spelled + ";base64,AA==";
      // Compares the optional itself with a string, so a nullopt result counts as unequal and
      // fails without a separate check.
      EXPECT_EQ(MarkdownToHtml("![i](" + url + ")"), "<p><img src=\"" + url + "\" alt=\"i\"></p>\n");
      EXPECT_EQ(MarkdownToHtml("[i](" + url + ")"), "<p><a href=\"" + url + "\">i</a></p>\n");
    }
  }
}

// Removing "data:image/png;quarn-svg-;" from the decoded address after the check would join "java"
// to "script:" and make a script link. The same characters in plain paragraph text must also
// survive untouched.
TEST(MarkdownToHtmlTest, NothingIsEditedAfterTheDestinationIsJudged) {
  ExpectAll({
      // A destination that only decodes to an old disguise marker stays what
      // it is: an unknown scheme, never a script link.
      {"![logo](data:image/svg+xml,x) [click me](javadata\\:image/png;quarn-svg-;script:window.__pwned=document.domain||1)",
       "<p><img src=\"data:image/svg+xml,x\" alt=\"logo\"> <a href=\"javadata:image/png;quarn-svg-;script:"
       "window.__pwned=document.domain%7C%7C1\">click me</a></p>\n"},
      {"![logo](data:image/svg+xml,x) [click me](javadata&#58;image/png;quarn-svg-;script:window.__pwned=document.domain||1)",
       "<p><img src=\"data:image/svg+xml,x\" alt=\"logo\"> <a href=\"javadata:image/png;quarn-svg-;script:"
       "window.__pwned=document.domain%7C%7C1\">click me</a></p>\n"},
      {"data:image/png;quarn-svg-; ![i](data:image/svg+xml,x)",
       "<p>data:image/png;quarn-svg-; <img src=\"data:image/svg+xml,x\" alt=\"i\"></p>\n"},
  });
}

// One reference may give two code points, as "&ngE;" does. Zero, surrogates and values above
// U+10FFFF become U+FFFD, but "&#99999999;" has eight digits, over CommonMark's limit of seven, so
// it stays text with its ampersand escaped. References are not decoded in code spans.
TEST(MarkdownToHtmlTest, EntitiesAndPercentEncoding) {
  // A valid percent escape is kept rather than encoded twice, while a stray percent sign becomes
  // %25: "b%20c%zz%4" gives "b%20c%25zz%254". Ampersands in a destination are escaped for the
  // attribute, not percent-encoded.
  ExpectAll({
      {"&copy; &amp; &lt; &quot; &#65; &#x42; &ngE; &nosuch; &#0; &#x110000; &#xD800; &#99999999;",
       "<p>\u00A9 &amp; &lt; &quot; A B \u2267\u0338 &amp;nosuch; \uFFFD \uFFFD \uFFFD &amp;#99999999;</p>\n"},
      {"`&amp;` &AMP;&Aacute;", "<p><code>&amp;amp;</code> &amp;\u00C1</p>\n"},
      {"[a](<b c>) [a](b%20c%zz%4) [a](/\u00E4?x=1&y=[2]'\\\"|)",
       "<p><a href=\"b%20c\">a</a> <a href=\"b%20c%25zz%254\">a</a> "
       "<a href=\"/%C3%A4?x=1&amp;y=%5B2%5D'%22%7C\">a</a></p>\n"},
      {"[a](/x&amp;y&#x20;z \"&copy;<>\")", "<p><a href=\"/x&amp;y%20z\" title=\"\u00A9&lt;&gt;\">a</a></p>\n"},
      {"[a](\\<b\\>)", "<p><a href=\"%3Cb%3E\">a</a></p>\n"},
  });
}

// Replacement is per byte here: the three bytes of an encoded surrogate give three U+FFFD and the
// pair C0 AF gives two. In a destination the replacement character is then percent-encoded as
// %EF%BF%BD.
TEST(MarkdownToHtmlTest, InvalidUtf8BecomesReplacementCharacters) {
  // The first literal is split after the FF byte because a hex escape would otherwise take the
  // following "b" as another digit. The NUL row passes its length, since the string would end at
  // the NUL without it.
  ExpectAll({
      {"a\xff" "b \xc3", "<p>a\uFFFDb \uFFFD</p>\n"},
      {"\xc0\xaf [x](/\xfe) ![\xed\xa0\x80](i)",
       "<p>\uFFFD\uFFFD <a href=\"/%EF%BF%BD\">x</a> <img src=\"i\" alt=\"\uFFFD\uFFFD\uFFFD\"></p>\n"},
      {std::string("a\0b", 3), "<p>a\uFFFDb</p>\n"},
      {"```\n\xff\n```\n", "<pre><code>\uFFFD\n</code></pre>\n"},
  });
}

// One line of 200,001 bytes opens 100,000 nested quotes. A parser or writer that used a stack
// frame per level could overflow the stack at this depth.
TEST(MarkdownToHtmlTest, DeepNestingNeedsNoRecursion) {
  std::string quotes;
  for (int i = 0; i < 100000; ++i) quotes += "> ";
  std::optional<std::string> html = MarkdownToHtml(quotes + "x");
  ASSERT_TRUE(html.has_value());
  // All opening tags come first, then the single paragraph, then the closing tags, about 2.7
  // million bytes in total; a level lost or closed early changes the text.
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "<blockquote>\n";
  expected += "<p>x</p>\n";
  for (int i = 0; i < 100000; ++i) expected += "</blockquote>\n";
  EXPECT_EQ(*html, expected);
}

// The function trims and ignores case by itself, including a leading no-break space, so callers
// need not normalise the address first. Escapes and references must already be resolved.
TEST(IsDangerousUrlTest, Schemes) {
  EXPECT_TRUE(IsDangerousUrl(" javascript:x "));
  EXPECT_TRUE(IsDangerousUrl("\u00A0JAVASCRIPT:x"));
  EXPECT_TRUE(IsDangerousUrl("data:,x"));
  EXPECT_TRUE(IsDangerousUrl("file:x"));
  // The image exemption is part of this check, so "data:,x" is refused while an allowed image type
  // passes.
  EXPECT_FALSE(IsDangerousUrl("data:image/svg+xml,x"));
  EXPECT_FALSE(IsDangerousUrl("https://javascript:x"));
  EXPECT_FALSE(IsDangerousUrl("javadata:image/png;script:x"));
  EXPECT_FALSE(IsDangerousUrl(""));
  EXPECT_FALSE(IsDangerousUrl("./javascript:x"));
}

}  // namespace
}  // namespace quarn::viz
