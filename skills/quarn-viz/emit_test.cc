/*
 * Tests the page from the JSON up to the full HTML. Many cases assemble a small model, run Emit
 * and look for exact pieces of the result, while the page data is compared as one complete string.
 * The expected library blocks are rebuilt from the vendored files on disk, independently of the
 * compiled-in copies, so the tests need the source tree at QUARN_SOURCE_DIR. The template
 * expander, the address check and the embedded assets are covered here too.
 */
#include "emit.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets.h"
#include "crosslinks.h"
#include "template.h"

namespace quarn::viz {
namespace {

// Numbering from 1000 keeps ids of equal length, so their string order matches their numeric order
// in the sizes used here. The descriptions have the form that counts as a placeholder, which the
// coverage test relies on. A count of 0 leaves a model without concepts.
Model ModelOf(int count, const std::string& body = "Body") {
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  for (int i = 0; i < count; ++i) {
    ConceptDoc d;
    d.frontmatter.description = "CSV file c" + std::to_string(i) + ".csv";
    d.body = body;
    concepts.emplace_back("t/c" + std::to_string(1000 + i), std::move(d));
  }
  Model m = AssembleModel("b", std::move(concepts), 0);
  addCrossLinks(m);
  return m;
}

// Moves on by one character after a hit, so overlapping matches would count separately.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Reads in binary mode, because hashes and comparisons need the exact bytes. A file that cannot be
// opened gives an empty string, not a failure.
std::string ReadSource(const std::string& rel) {
  std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Computes the integrity value on its own, so the expectation does not come from the code under
// test. A SHA-384 digest has 48 bytes, which Base64 turns into 64 characters without padding; the
// returned length excludes the terminating NUL that EVP_EncodeBlock writes.
std::string Sri(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha384(), nullptr);
  unsigned char b64[128];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  return "sha384-" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

TEST(PageDataTest, WholeJsonOfASmallModel) {
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  ConceptDoc orders;
  orders.frontmatter.type = "table";
  orders.frontmatter.description = "Orders </script> & more";
  orders.frontmatter.tags = {"a"};
  // This line is what addCrossLinks turns into the "references" edge labelled "cid". With the
  // containment edge from the root, both concepts reach degree 2.
  orders.body = "# Relationships\n- FK on cid [c](customers.md)\n";
  ConceptDoc customers;
  customers.frontmatter.title = "Customers";
  customers.body = "# Columns\n| Name | Type | Primary Key |\n| id | int | yes |\n";
  concepts.emplace_back("orders", orders);
  concepts.emplace_back("customers", customers);
  Model m = AssembleModel("b", std::move(concepts), 0);
  addCrossLinks(m);
  // Set by hand because PageDataJson only reads the mark. The other concept keeps none, so its
  // expected JSON has no coverage key.
  m.nodes[0].coverage = "enriched";
  std::map<std::string, Doc> docs = buildDocs(m);
  // Replaces the rendered bodies, so the expected text does not depend on the Markdown renderer.
  // The columns parsed from the customers body stay.
  docs.at("orders").body_html = "<p>x</p>\u2028";
  docs.at("customers").body_html = "";
  const std::string want =
      R"({"docs":{"customers":{"title":"Customers","type":"","description":"","trustTier":"unverified",)"
      R"("bodyHtml":"","columns":[{"name":"id","type":"int","pk":true}]},)"
      R"("orders":{"title":"orders","type":"table","description":"Orders \u003c/script\u003e \u0026 more",)"
      R"("tags":["a"],"trustTier":"unverified","bodyHtml":"\u003cp\u003ex\u003c/p\u003e\u2028"}},)"
      R"("edges":[{"source":"__root__","target":"customers","kind":"containment"},)"
      R"({"source":"__root__","target":"orders","kind":"containment"},)"
      R"({"source":"orders","target":"customers","kind":"crosslink","relation":"references","label":"cid"}],)"
      R"("nodes":[{"id":"orders","kind":"concept","type":"table","title":"orders",)"
      R"("description":"Orders \u003c/script\u003e \u0026 more","tags":["a"],"trustTier":"unverified",)"
      R"("dir":"","degree":2,"coverage":"enriched"},)"
      R"({"id":"customers","kind":"concept","type":"","title":"Customers","description":"",)"
      R"("trustTier":"unverified","dir":"","degree":2},)"
      R"({"id":"__root__","kind":"root","type":"","title":"b","description":"","dir":"","degree":2}]})";
  EXPECT_EQ(PageDataJson(m, docs, nullptr), want);

  // A manifest brings the lazy mark even when there are no documents, and a model without concepts
  // still has its root node and writes its edges as null.
  std::map<std::string, std::string> manifest = {{"orders", "_quarn/orders.html"}};
  std::map<std::string, Doc> none;
  Model empty = AssembleModel("e", {}, 0);
  EXPECT_EQ(PageDataJson(empty, none, &manifest),
            R"({"docs":{},"edges":null,"lazy":true,"manifest":{"orders":"_quarn/orders.html"},)"
            R"("nodes":[{"id":"__root__","kind":"root","type":"","title":"e","description":"","dir":"","degree":0}]})");
}

TEST(EmitTest, LazyThresholds) {
  struct Case {
    int concepts;
    int64_t threshold;
    bool inline_all;
    size_t fragments;
  };
  // Thresholds of 0 and -5 both fall back to the default of 150, so 150 concepts stay inline and
  // 151 are split. An explicit 10 behaves the same way at its own edge: 10 inline, 11 split. The
  // last case shows that inline_all wins over any size.
  const Case cases[] = {{150, 0, false, 0}, {151, 0, false, 151}, {151, -5, false, 151},
                        {11, 10, false, 11}, {10, 10, false, 0},  {200, 0, true, 0}};
  for (const Case& c : cases) {
    // Each case gets a fresh model, because Emit writes coverage marks into the one it is given.
    Model m = ModelOf(c.concepts);
    RenderOptions o;
    o.threshold = c.threshold;
    o.inline_all = c.inline_all;
    Result<Page> page = Emit(m, o);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(page->fragments.size(), c.fragments) << c.concepts << "/" << c.threshold;
    if (c.fragments) {
      EXPECT_EQ(page->fragments.at("_quarn/t/c1000.html"), "<p>Body</p>\n");
      EXPECT_NE(page->html.find(R"("lazy":true,"manifest":{"t/c1000":"_quarn/t/c1000.html")"),
                std::string::npos);
      // Every document keeps its bodyHtml key, only emptied, so the count equals the number of
      // fragments.
      EXPECT_EQ(Count(page->html, R"("bodyHtml":"")"), c.fragments);
    } else {
      EXPECT_EQ(page->html.find(R"("lazy")"), std::string::npos);
      EXPECT_EQ(Count(page->html, R"("bodyHtml":"\u003cp\u003eBody\u003c/p\u003e\n")"),
                static_cast<size_t>(c.concepts));
    }
  }
}

TEST(EmitTest, CoverageMarks) {
  Model m = ModelOf(1);
  // Changed after the model was assembled, so the node still carries the old placeholder text. If
  // Emit looked at the frontmatter, this concept would come out as enriched.
  m.concepts.begin()->second.frontmatter.description = "ignored: the node's description counts";
  Node extra;
  extra.id = "x";
  extra.kind = "concept";
  extra.description = "Real words";
  // Inserted at the front, which moves the generated concept to index 1. It has no entry among the
  // concepts, showing that marks are set by walking the nodes.
  m.nodes.insert(m.nodes.begin(), extra);
  ASSERT_TRUE(Emit(m, {}));
  EXPECT_EQ(m.nodes[0].coverage, "enriched");
  EXPECT_EQ(m.nodes[1].coverage, "placeholder");
  for (const Node& n : m.nodes) {
    if (n.kind != "concept") {
      EXPECT_EQ(n.coverage, "");
    }
  }
}

TEST(EmitTest, ThemeLangTitleAndAuthor) {
  struct Case {
    const char* theme;
    const char* want;
  };
  for (Case c : {Case{"light", "light"}, Case{"dark", "dark"}, Case{"Dark", "system"},
                 Case{"blue", "system"}, Case{"", "system"}}) {
    EXPECT_EQ(NormalizeTheme(c.theme), c.want);
  }
  Model m = ModelOf(0);
  RenderOptions o;
  // Holds all five characters that need escaping in HTML, including both kinds of quotes.
  o.title = "Orders & <Customers> \"q\" 'a'";
  o.theme = "dark";
  o.lang = "de\"x";
  o.author = "Ana <b>";
  o.author_url = "javascript:alert(1)";
  Result<Page> page = Emit(m, o);
  ASSERT_TRUE(page);
  const std::string& html = page->html;
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix test. The quote in the language has to be escaped, or it would end the attribute.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"de&#34;x\" data-theme=\"dark\">", 0), 0u);
  EXPECT_NE(html.find("<title>Orders &amp; &lt;Customers&gt; &#34;q&#34; &#39;a&#39;</title>"),
            std::string::npos);
  EXPECT_NE(html.find("<span id=\"bundle-author\">Ana &lt;b&gt;</span>"), std::string::npos);
  // Looks through the whole page, so the refused address may not turn up in any attribute, and the
  // inlined style sheet and viewer script may not contain that text either.
  EXPECT_EQ(html.find("javascript:"), std::string::npos);
  EXPECT_NE(html.find("id=\"attribution\""), std::string::npos);

  // An upper-case scheme is accepted and kept as typed, while "&" and the quotes in the address
  // are escaped for the attribute.
  o.author_url = "HTTPS://example.com/?a=1&b=\"2\"";
  o.no_attribution = true;
  page = Emit(m, o);
  ASSERT_TRUE(page);
  EXPECT_NE(page->html.find("<span id=\"bundle-author\"><a href=\"HTTPS://example.com/?a=1&amp;b=&#34;2&#34;\" "
                            "target=\"_blank\" rel=\"noopener noreferrer\">Ana &lt;b&gt;</a></span>"),
            std::string::npos);
  EXPECT_EQ(page->html.find("id=\"attribution\""), std::string::npos);

  // With no author name the whole element disappears, even though the address is still set.
  o.author = "";
  page = Emit(m, o);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->html.find("id=\"bundle-author\""), std::string::npos);
  EXPECT_NE(page->html.find("<html lang=\"de&#34;x\""), std::string::npos);
  o.lang = "";
  page = Emit(m, o);
  EXPECT_NE(page->html.find("<html lang=\"en\""), std::string::npos);
}

TEST(EmitTest, NoRawScriptCloseInDataIsland) {
  Model m = ModelOf(2, "</script><script>alert(1)</script> and </SCRIPT");
  // The title is set on the node directly, so it reaches the JSON without passing the Markdown
  // renderer, which replaces raw HTML in bodies before it gets that far.
  m.nodes[0].title = "</script>";
  Result<Page> page = Emit(m, {});
  ASSERT_TRUE(page);
  const std::string& html = page->html;
  const size_t open = html.find("<script type=\"application/json\" id=\"quarn-data\">");
  ASSERT_NE(open, std::string::npos);
  // Cuts from the end of the opening tag to the first closing tag, as an HTML parser would. Had
  // the data contained a raw closing tag, the piece would stop early and its last character would
  // not be the final brace.
  const size_t start = html.find('>', open) + 1;
  const size_t end = html.find("</script>", start);
  const std::string island = html.substr(start, end - start);
  // Stricter than looking for closing tags: no angle bracket of any kind may appear.
  EXPECT_EQ(island.find('<'), std::string::npos);
  EXPECT_EQ(island.find('>'), std::string::npos);
  EXPECT_NE(island.find(R"("title":"\u003c/script\u003e")"), std::string::npos);
  EXPECT_EQ(island.back(), '}');
}

// Hashes the files on disk, while cdnTags uses the values compiled in, so the two differ if a
// vendored file changes without its embedded copy and hash following.
TEST(LibraryTagTest, CdnTagsCarryIntegrityOfVendoredBytes) {
  const std::string tags = cdnTags();
  std::string want;
  for (const VendorLib& lib : vendorOrder()) {
    const std::string bytes = ReadSource("skills/quarn-viz/assets/vendor/" + std::string(lib.file));
    // A missing file reads as empty, and this stops the test before it hashes nothing.
    ASSERT_FALSE(bytes.empty()) << lib.file;
    want += "<script src=\"https://cdn.jsdelivr.net" + std::string(lib.cdn_path) + "\" integrity=\"" +
            Sri(bytes) + "\" crossorigin=\"anonymous\"></script>\n";
    // Seven characters for the "sha384-" prefix and 64 for the digest.
    EXPECT_EQ(Sri(bytes).size(), 7u + 64u);
  }
  EXPECT_EQ(vendorOrder().size(), 8u);
  EXPECT_EQ(tags, want);
  EXPECT_EQ(*libraryTag(false), want);
}

// Compares the complete block, so a changed order, a missing marker line or any altered byte in a
// library fails.
TEST(LibraryTagTest, OfflineInlinesEveryLibraryInOrder) {
  Result<std::string> tag = libraryTag(true);
  ASSERT_TRUE(tag);
  std::string want = "<!-- QUARN_INLINE_LIB -->\n";
  for (const VendorLib& lib : vendorOrder()) {
    want += "<script>" + ReadSource("skills/quarn-viz/assets/vendor/" + std::string(lib.file)) + "</script>\n";
  }
  EXPECT_EQ(*tag, want);
}

TEST(AssetsTest, EveryAssetIsCompiledInAndSafeToInline) {
  for (const char* name : {"assets/app.css", "assets/app.js", "assets/page.tmpl.html",
                           "assets/vendor/LICENSES.md"}) {
    const EmbeddedFile* f = FindEmbedded(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->data, ReadSource("skills/quarn-viz/" + std::string(name))) << name;
  }
  EXPECT_EQ(FindEmbedded("assets/missing.js"), nullptr);
  // The script and the style sheet are placed inside script and style elements, where the first
  // such closing sequence would end the element, whatever the surrounding code means by it. The
  // same holds for each library in the loop below.
  EXPECT_EQ(FindEmbedded("assets/app.js")->data.find("</script"), std::string::npos);
  EXPECT_EQ(FindEmbedded("assets/app.css")->data.find("</style"), std::string::npos);
  for (const VendorLib& lib : vendorOrder()) {
    const EmbeddedFile* f = FindEmbedded("assets/vendor/" + std::string(lib.file));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data.find("</script"), std::string::npos) << lib.file;
  }
}

TEST(AuthorUrlTest, OnlyWebAddressesBecomeLinks) {
  EXPECT_TRUE(IsWebAddress("http://a"));
  EXPECT_TRUE(IsWebAddress("Https://a"));
  EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
  // Leading blanks are not trimmed, and an address without a scheme is refused as well, although a
  // browser would resolve "//a" against the page's own scheme.
  EXPECT_FALSE(IsWebAddress(" https://a"));
  EXPECT_FALSE(IsWebAddress("//a"));
  EXPECT_FALSE(IsWebAddress(""));
}

TEST(TemplateTest, ValuesConditionalsAndErrors) {
  TemplateData d;
  d.Text("T", "<a&b>");
  d.Raw("R", "<b>");
  d.Flag("On", true);
  d.Flag("Off", false);
  d.Text("Empty", "");
  // Blanks inside the braces are allowed; Text escapes its value and Raw does not.
  EXPECT_EQ(*ExpandTemplate("x{{.T}}{{ .R }}y", d), "x&lt;a&amp;b&gt;<b>y");
  // On is true and gives 1, the nested Off is false and takes its else branch for 3, and Empty
  // counts as false because its text is empty, giving 5.
  EXPECT_EQ(*ExpandTemplate("{{if .On}}1{{if .Off}}2{{else}}3{{end}}{{end}}{{if .Empty}}4{{else}}5{{end}}", d),
            "135");
  EXPECT_EQ(*ExpandTemplate("{{if .Off}}{{.T}}{{end}}", d), "");
  // In order: an unknown name, an if without end, a stray end, a stray else, an unclosed action, a
  // name without its dot, and a second else in one if. Each has to return an error instead of
  // partial output.
  for (const char* bad : {"{{.Nope}}", "{{if .On}}open", "{{end}}", "{{else}}", "{{.T", "{{T}}",
                          "{{if .On}}{{else}}{{else}}{{end}}"}) {
    EXPECT_FALSE(ExpandTemplate(bad, d)) << bad;
  }
  EXPECT_EQ(ExpandTemplate("{{.Nope}}", d).error().message, "template: no value named \"Nope\"");
}

TEST(PageTest, HoldsEveryElementOfTheViewer) {
  Model m = ModelOf(1);
  RenderOptions o;
  o.title = "b";
  Result<Page> page = Emit(m, o);
  ASSERT_TRUE(page);
  const std::string& html = page->html;
  // Each string has to occur exactly as written, so changing an id, a label or the attribute order
  // in the template means changing this list as well.
  for (const char* want : {
           "<meta charset=\"utf-8\">",
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
           "<header id=\"topbar\">",
           "<span id=\"bundle-title\">b</span>",
           "<span class=\"spacer\"></span>",
           "<input type=\"search\" id=\"search\" placeholder=\"Search concepts…\" aria-label=\"Search\">",
           "<select id=\"layout\" aria-label=\"Graph layout\">",
           "<option value=\"fcose\" selected>fcose</option>",
           "<option value=\"grid\">grid</option>",
           "<label id=\"hops-label\" title=\"Spotlight neighborhood depth (hops)\">hops "
           "<input type=\"number\" id=\"hops\" min=\"0\" max=\"6\" value=\"1\" style=\"width:3.2em\"></label>",
           "<button id=\"trace\" type=\"button\" title=\"Trace shortest path: click Trace, then two nodes\">Trace</button>",
           "<input type=\"checkbox\" id=\"er-mode\"> ER</label>",
           "<input type=\"checkbox\" id=\"cluster\"> Cluster</label>",
           "<input type=\"checkbox\" id=\"coverage-overlay\"> Coverage</label>",
           "<option value=\"system\">System</option>",
           "title=\"Export the visible subgraph as JSON\">JSON</button>",
           "title=\"Toggle navigator\">\u2630</button>",
           "title=\"Toggle graph\">\u25C9</button>",
           "title=\"Toggle reader\">\u25A4</button>",
           "<main id=\"panes\">",
           "<aside id=\"nav\" role=\"navigation\" aria-label=\"Concept navigator\">",
           "<div id=\"filters\" role=\"group\" aria-label=\"Type filters\"></div>",
           "<ul id=\"tree\" role=\"listbox\" aria-label=\"Concepts\"></ul>",
           "<section id=\"graph\" role=\"application\" aria-label=\"Concept graph\" tabindex=\"0\"></section>",
           "<article id=\"reader\" role=\"main\" aria-label=\"Concept reader\"><p class=\"empty\">Select a concept.</p></article>",
           "<script type=\"application/json\" id=\"quarn-data\">{\"docs\":",
       }) {
    EXPECT_NE(html.find(want), std::string::npos) << want;
  }
  // Order: data island, libraries, viewer script.
  const size_t island = html.find("id=\"quarn-data\"");
  // Finds the first CDN tag, which exists because the options leave offline mode off; inline
  // copies have no src attribute.
  const size_t lib = html.find("<script src=");
  const size_t app = html.find(std::string(FindEmbedded("assets/app.js")->data));
  // Scripts run in document order, so by the time the viewer script starts, the data element has
  // been parsed and the libraries have been loaded.
  EXPECT_LT(island, lib);
  EXPECT_LT(lib, app);
}

}  // namespace
}  // namespace quarn::viz
