// quarn-viz render end to end: the page data as parsed JSON, the raw page
// for its escaping and library blocks, lazy fragments, diff, federation and
// every fatal message.
#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include "harness.h"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A copy of a fixture bundle in a fresh directory, so that the default
// output path (inside the bundle) stays out of the source tree.
std::string CopyFixture(const TempDir& tmp, const std::string& name) {
  const std::string dest = tmp.Sub(name);
  // Without the recursive option only the files at the top level would be copied, not folders such
  // as tables. The copy keeps the fixture's name, so two fixtures in one TempDir become siblings
  // and "../crm" reaches one from the other.
  fs::copy(std::string(QUARN_TESTS_DIR) + "/viz/" + name, dest, fs::copy_options::recursive);
  return dest;
}

// ordered_json keeps the keys in the order the page wrote them, so callers can check that order as
// well as the values.
Json PageData(const std::string& page_path) { return Json::parse(PageDataIsland(ReadText(page_path))); }

// Builds the value of a Subresource Integrity attribute. A SHA-384 digest has 48 bytes, which
// Base64 turns into exactly 64 characters without padding; EVP_EncodeBlock also writes a
// terminating NUL that its return value leaves out, so 65 of the 128 bytes are used.
std::string Sri(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha384(), nullptr);
  unsigned char b64[128];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  return "sha384-" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

// Reads the library from the source tree, so the expected hashes and inlined scripts follow the
// vendored files and need no edit here when one changes.
std::string Vendored(const std::string& file) {
  return ReadText(std::string(QUARN_SOURCE_DIR) + "/skills/quarn-viz/assets/vendor/" + file);
}

// A bundle of n generated concepts t/cNNNN.
std::string GeneratedBundle(const TempDir& tmp, int n) {
  const std::string dir = tmp.Sub("gen");
  fs::create_directories(dir + "/t");
  for (int i = 0; i < n; ++i) {
    // Counting from 1000 gives ids of equal width, so for up to 9,000 concepts their text order is
    // also their numeric order. The first is t/c1000 for any n above zero, which the tests rely
    // on.
    std::string id = "c";
    id += std::to_string(1000 + i);
    std::string text = "---\ntype: table\ndescription: Concept ";
    text += id;
    text += "\n---\n# ";
    text += id;
    text += "\n\nBody of ";
    text += id;
    text += ".\n";
    WriteText(dir + "/t/" + id + ".md", text);
  }
  return dir;
}

// Pairs each vendored file with its path on the CDN. The order is part of what is tested, since
// both script blocks are matched as one contiguous string: layout-base must load before cose-base,
// and cose-base before cytoscape-fcose. A new entry also changes the tag count of 8 in
// RawPageEscapingAndCdnBlock.
const std::vector<std::pair<std::string, std::string>> kLibs = {
    {"cytoscape.min.js", "/npm/cytoscape@3.30.2/dist/cytoscape.min.js"},
    {"layout-base.js", "/npm/layout-base@2.0.1/layout-base.js"},
    {"cose-base.js", "/npm/cose-base@2.2.0/cose-base.js"},
    {"cytoscape-fcose.js", "/npm/cytoscape-fcose@2.2.0/cytoscape-fcose.js"},
    {"cola.min.js", "/npm/webcola@3.4.0/WebCola/cola.min.js"},
    {"cytoscape-cola.js", "/npm/cytoscape-cola@2.5.1/cytoscape-cola.js"},
    {"dagre.min.js", "/npm/dagre@0.8.5/dist/dagre.min.js"},
    {"cytoscape-dagre.js", "/npm/cytoscape-dagre@2.5.0/cytoscape-dagre.js"},
};

TEST(VizRenderTest, BundlePageData) {
  TempDir tmp;
  const std::string bundle = CopyFixture(tmp, "shop");
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", bundle});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Rendered 3 concepts to " + bundle + "/index.html [single-file]\n");
  // An unreadable concept is skipped with a warning while the render still exits with 0. Comparing
  // the whole of stderr means that any further warning fails the test.
  EXPECT_EQ(r.err,
            "quarn-viz: skipping tables/broken.md: invalid QUARN concept file format: missing frontmatter "
            "boundaries\n");
  struct stat st {};
  ASSERT_EQ(stat((bundle + "/index.html").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Parsing and dumping again removes the page's own JSON escapes and spacing, so the golden file
  // pins values and key order, not the raw bytes.
  ExpectGolden(PageData(bundle + "/index.html").dump(2) + "\n", "viz/shop.expected.json");
  EXPECT_FALSE(fs::exists(bundle + "/_quarn"));
}

TEST(VizRenderTest, RawPageEscapingAndCdnBlock) {
  TempDir tmp;
  const std::string bundle = CopyFixture(tmp, "shop");
  // Two of these values are not accepted as given: "Dark" with a capital falls back to the system
  // theme, and the javascript: address is dropped, which leaves the author's name as plain escaped
  // text without a link.
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-theme", "Dark", "-lang", "fr",
                                  "-author", "Ana & <Bo>", "-author-url", "javascript:alert(1)"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = ReadText(bundle + "/index.html");
  // rfind with position 0 can match only at the very start, so this is a prefix test that does not
  // search the rest of the page.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"fr\" data-theme=\"system\">", 0), 0u);
  EXPECT_NE(html.find("<title>Orders &amp; &lt;Customers&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<span id=\"bundle-title\">Orders &amp; &lt;Customers&gt;</span>"), std::string::npos);
  EXPECT_NE(html.find("<span id=\"bundle-author\">Ana &amp; &lt;Bo&gt;</span>"), std::string::npos);
  EXPECT_EQ(html.find("javascript:"), std::string::npos);

  const std::string island = PageDataIsland(html);
  EXPECT_EQ(island.find("</script"), std::string::npos);
  // Inside a script element the HTML parser looks for a closing tag in the raw text, whatever the
  // JSON quoting. With no "<" at all in the island, no body text can end the element early.
  EXPECT_EQ(island.find('<'), std::string::npos);
  EXPECT_NE(island.find(R"(Every order placed \u003c/script\u003e \u0026 paid)"), std::string::npos);

  // The expected block is matched together with the script tags on both sides, so a missing,
  // reordered or additional library between them fails. Each hash is computed from the vendored
  // copy, which ties the CDN file to the same bytes.
  std::string want;
  for (const auto& [file, path] : kLibs) {
    want += "<script src=\"https://cdn.jsdelivr.net" + path + "\" integrity=\"" + Sri(Vendored(file)) +
            "\" crossorigin=\"anonymous\"></script>\n";
  }
  EXPECT_NE(html.find("</script>\n" + want + "<script>"), std::string::npos);
  EXPECT_EQ(html.find("QUARN_INLINE_LIB"), std::string::npos);

  // Counts such tags over the whole page, including any outside the block matched above.
  // FindAndConsume moves rest past each match, which is what ends the loop.
  re2::StringPiece rest(html);
  const RE2 tag(R"(<script src="[^"]+" integrity="sha384-[A-Za-z0-9+/]{64}" crossorigin="anonymous"></script>)");
  int tags = 0;
  while (RE2::FindAndConsume(&rest, tag)) ++tags;
  EXPECT_EQ(tags, 8);
}

TEST(VizRenderTest, OfflineAndAuthorLink) {
  TempDir tmp;
  const std::string bundle = CopyFixture(tmp, "shop");
  const std::string out = tmp.Sub("page.html");
  // The title holds both kinds of quote to check that they come out as numeric entities. The https
  // address, unlike the javascript: one in the test above, must survive as a link with its "&"
  // escaped.
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-offline", "-out", out, "-title", "T\"'",
                                  "-author", "Ana", "-author-url", "https://ana.example/?a=1&b=2",
                                  "-no-attribution", "-theme", "light"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Rendered 3 concepts to " + out + " [single-file]\n");
  const std::string html = ReadText(out);
  EXPECT_NE(html.find("data-theme=\"light\""), std::string::npos);
  EXPECT_NE(html.find("<title>T&#34;&#39;</title>"), std::string::npos);
  EXPECT_NE(html.find("<span id=\"bundle-author\"><a href=\"https://ana.example/?a=1&amp;b=2\" target=\"_blank\" "
                      "rel=\"noopener noreferrer\">Ana</a></span>"),
            std::string::npos);
  EXPECT_EQ(html.find("id=\"attribution\""), std::string::npos);
  // In offline mode the marker comment stays in the page and the full text of each library follows
  // it, in the order of kLibs.
  std::string want = "<!-- QUARN_INLINE_LIB -->\n";
  for (const auto& [file, path] : kLibs) want += "<script>" + Vendored(file) + "</script>\n";
  EXPECT_NE(html.find("</script>\n" + want + "<script>"), std::string::npos);
  EXPECT_EQ(html.find("<script src="), std::string::npos);
  // An explicit -out replaces the default path, so nothing may appear inside the bundle.
  EXPECT_FALSE(fs::exists(bundle + "/index.html"));
}

TEST(VizRenderTest, LazyFragments) {
  TempDir tmp;
  // 200 concepts exceed the default threshold of 150, so the page turns lazy without a flag.
  const std::string bundle = GeneratedBundle(tmp, 200);
  fs::create_directories(tmp.Sub("site"));
  const std::string out = tmp.Sub("site/catalog.html");
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Rendered 200 concepts to " + out + " [lazy (200 fragments)]\n");
  Json data = PageData(out);
  EXPECT_EQ(data["lazy"], true);
  ASSERT_EQ(data["manifest"].size(), 200u);
  ASSERT_EQ(data["docs"].size(), 200u);
  // Manifest paths are relative to the folder of the page, so the page and its _quarn folder can
  // be moved together.
  EXPECT_EQ(data["manifest"]["t/c1000"], "_quarn/t/c1000.html");
  for (const auto& [id, doc] : data["docs"].items()) {
    ASSERT_TRUE(doc.contains("bodyHtml")) << id;
    // The key stays in lazy mode with an empty string as its value; the body itself is only in the
    // fragment. substr(2) below cuts "t/" from the id, so "t/c1000" gives "Concept c1000".
    EXPECT_EQ(doc["bodyHtml"], "") << id;
    EXPECT_EQ(doc["description"], "Concept " + id.substr(2));
    EXPECT_EQ(ReadText(tmp.Sub("site/" + data["manifest"][id].get<std::string>())),
              "<h1>" + id.substr(2) + "</h1>\n<p>Body of " + id.substr(2) + ".</p>\n");
  }
  // Comparing the list of keys pins both the exact set and its order.
  std::vector<std::string> keys;
  for (const auto& [k, v] : data.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"docs", "edges", "lazy", "manifest", "nodes"}));
  struct stat st {};
  ASSERT_EQ(stat(tmp.Sub("site/_quarn/t").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(VizRenderTest, LazyThresholdFlags) {
  struct Case {
    int concepts;
    std::vector<std::string> flags;
    std::string mode;
  };
  // The pairs 150 and 151, and 10 and 11, pin the boundary: a page is lazy only when it has more
  // concepts than the threshold, not when it has as many. The last case shows that -inline-all
  // overrides the count.
  const Case cases[] = {
      {150, {}, "single-file"},
      {151, {}, "lazy (151 fragments)"},
      {11, {"-threshold", "10"}, "lazy (11 fragments)"},
      {10, {"-threshold", "10"}, "single-file"},
      {151, {"-inline-all"}, "single-file"},
  };
  for (const Case& c : cases) {
    // Each case gets a new folder, so no page or fragment folder of an earlier case can affect it.
    TempDir tmp;
    const std::string bundle = GeneratedBundle(tmp, c.concepts);
    std::vector<std::string> args = {"render", "-bundle", bundle};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = testing::Run("quarn-viz", args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Rendered " + std::to_string(c.concepts) + " concepts to " + bundle + "/index.html [" +
                         c.mode + "]\n");
    Json data = PageData(bundle + "/index.html");
    EXPECT_EQ(data.contains("manifest"), c.mode != "single-file");
    if (c.mode == "single-file") {
      EXPECT_EQ(data["docs"]["t/c1000"]["bodyHtml"], "<h1>c1000</h1>\n<p>Body of c1000.</p>\n");
    }
  }
}

TEST(VizRenderTest, EmptyBundle) {
  TempDir tmp;
  fs::create_directories(tmp.Sub("empty"));
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", tmp.Sub("empty")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Rendered 0 concepts to " + tmp.Sub("empty") + "/index.html [single-file]\n");
  // Compared as raw text, because the exact form matters: edges is null, not an empty array, the
  // root node takes its title from the folder's name, and the keys lazy and manifest are absent.
  EXPECT_EQ(PageDataIsland(ReadText(tmp.Sub("empty/index.html"))),
            R"({"docs":{},"edges":null,"nodes":[{"id":"__root__","kind":"root","type":"","title":"empty",)"
            R"("description":"","dir":"","degree":0}]})");
}

TEST(VizRenderTest, DiffAgainstOlderBundle) {
  TempDir tmp;
  const std::string bundle = CopyFixture(tmp, "shop");
  const std::string old = CopyFixture(tmp, "shop-old");
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-diff", old});
  ASSERT_EQ(r.status, 0) << r.err;
  // The removed concept tables/legacy is not counted, although it appears among the nodes below.
  EXPECT_EQ(r.out, "Rendered 3 concepts to " + bundle + "/index.html [single-file]\n");
  Json data = PageData(bundle + "/index.html");
  std::vector<std::string> nodes, edges;
  for (const auto& n : data["nodes"]) {
    // An unchanged node has no diff key, so value() supplies an empty string and the entry reads
    // "tables/customers= d2".
    nodes.push_back(n["id"].get<std::string>() + "=" + n.value("diff", "") + " d" + std::to_string(n["degree"].get<int>()));
  }
  for (const auto& e : data["edges"]) {
    edges.push_back(e["source"].get<std::string>() + ">" + e["target"].get<std::string>() + "[" +
                    e.value("relation", "") + "]" + e.value("label", "") + "=" + e.value("diff", ""));
  }
  // Degrees leave out removed edges. tables/orders has five edges in the list below, but the one
  // from tables/legacy is removed, which gives d4; tables/legacy has only removed edges and so
  // gets d0.
  EXPECT_EQ(nodes, (std::vector<std::string>{"README=added d3", "tables/customers= d2", "tables/orders=changed d4",
                                             "tables= d3", "__root__= d2", "tables/legacy=removed d0"}));
  EXPECT_EQ(edges, (std::vector<std::string>{
                       "__root__>README[]=added",
                       "__root__>tables[]=",
                       "tables>tables/customers[]=",
                       "tables>tables/legacy[]=removed",
                       "tables>tables/orders[]=",
                       "README>tables/orders[]=added",
                       "tables/legacy>tables/orders[]=removed",
                       "tables/orders>tables/customers[references]customer_id=",
                       "tables/orders>README[see-also]=added",
                   }));
  // A removed concept is drawn as a node but has no document to open.
  EXPECT_FALSE(data["docs"].contains("tables/legacy"));
}

TEST(VizRenderTest, Federation) {
  TempDir tmp;
  const std::string bundle = CopyFixture(tmp, "shop");
  CopyFixture(tmp, "crm");
  // The relative paths resolve against the working directory, which is why cwd is set to the
  // bundle. The list also holds a blank entry, which is ignored, and crm twice, which must still
  // add its single concept only once: 3 + 1 = 4.
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-bundles", "../crm, ,../crm"},
                    RunOptions{.cwd = bundle});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Rendered 4 concepts to " + bundle + "/index.html [single-file]\n");
  Json data = PageData(bundle + "/index.html");
  std::vector<std::string> nodes;
  for (const auto& n : data["nodes"]) {
    nodes.push_back(n["id"].get<std::string>() + "@" + n["dir"].get<std::string>() + "#" + n["bundle"].get<std::string>());
  }
  // Each entry reads id@dir#bundle. The bundle's folder name prefixes ids and non-empty dirs
  // alike, while a concept at the top level keeps an empty dir. The main bundle does not come
  // first.
  EXPECT_EQ(nodes, (std::vector<std::string>{"crm:__root__@#crm", "crm:accounts@#crm", "shop:README@#shop",
                                             "shop:__root__@#shop", "shop:tables@#shop",
                                             "shop:tables/customers@shop:tables#shop",
                                             "shop:tables/orders@shop:tables#shop"}));
  EXPECT_TRUE(data["docs"].contains("crm:accounts"));
  EXPECT_NE(ReadText(bundle + "/index.html").find("<title>Orders &amp; &lt;Customers&gt;</title>"), std::string::npos);

  // A lone comma federates nothing but still namespaces the main bundle.
  r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-bundles", ","});
  ASSERT_EQ(r.status, 0) << r.err;
  data = PageData(bundle + "/index.html");
  EXPECT_EQ(data["nodes"][0]["id"], "shop:README");
  // The five are README, the root, the tables folder and its two concepts.
  EXPECT_EQ(data["nodes"].size(), 5u);
}

TEST(VizRenderTest, FatalMessages) {
  TempDir tmp;
  const std::string bundle = CopyFixture(tmp, "shop");
  const std::string missing = tmp.Sub("missing");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The spaces around the federated path must be trimmed, as the expected message shows it without
  // them. The last case names a folder that does not exist and must not be created.
  const std::vector<Case> cases = {
      {{"-bundle", missing}, "Failed to read bundle: lstat " + missing + ": no such file or directory"},
      {{"-bundle", bundle, "-diff", missing},
       "Failed to read diff bundle " + missing + ": lstat " + missing + ": no such file or directory"},
      {{"-bundle", bundle, "-bundles", " " + missing + " "},
       "Failed to read federated bundle " + missing + ": lstat " + missing + ": no such file or directory"},
      {{"-bundle", bundle, "-out", tmp.Sub("nodir/page.html")},
       "Failed to write " + tmp.Sub("nodir/page.html") + ": open " + tmp.Sub("nodir/page.html") +
           ": no such file or directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = testing::Run("quarn-viz", args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "");
    // Takes the last line only, since the shop fixture's skip warning may come before the fatal
    // message. The search starts at size - 2 to pass over the final newline: in "skip\nFailed\n",
    // of 12 characters, it starts at 10, finds the newline at 4 and leaves "Failed\n".
    const size_t nl = r.err.rfind('\n', r.err.size() - 2);
    const std::string last = nl == std::string::npos ? r.err : r.err.substr(nl + 1);
    EXPECT_EQ(StripStamp(last), c.message + "\n");
  }
  EXPECT_FALSE(fs::exists(bundle + "/index.html"));
  EXPECT_FALSE(fs::exists(tmp.Sub("nodir")));
}

TEST(VizRenderTest, FragmentFailuresLeaveThePage) {
  TempDir tmp;
  const std::string bundle = GeneratedBundle(tmp, 3);
  fs::create_directories(tmp.Sub("a"));
  // A plain file named _quarn makes creating the folder fail.
  WriteText(tmp.Sub("a/_quarn"), "a file in the way");
  RunResult r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-threshold", "1", "-out", tmp.Sub("a/p.html")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StripStamp(r.err), "Failed to create fragment dir: mkdir " + tmp.Sub("a/_quarn") + ": not a directory\n");
  // The page itself remains when its fragments fail, so a non-zero status does not mean that no
  // output exists.
  EXPECT_TRUE(fs::exists(tmp.Sub("a/p.html")));

  // Here the folders exist, but a directory occupies the path of a fragment, so the failure comes
  // from opening the file instead of from mkdir.
  fs::create_directories(tmp.Sub("b/_quarn/t/c1000.html"));
  r = testing::Run("quarn-viz", {"render", "-bundle", bundle, "-threshold", "1", "-out", tmp.Sub("b/p.html")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StripStamp(r.err), "Failed to write fragment " + tmp.Sub("b/_quarn/t/c1000.html") + ": open " +
                                   tmp.Sub("b/_quarn/t/c1000.html") + ": is a directory\n");
}

// Two pages in one folder share "_quarn/": the second lazy page must not
// overwrite the first one's fragments, while the first renders again.
TEST(VizRenderTest, FragmentFolderBelongsToOnePage) {
  TempDir tmp;
  const std::string bundle = GeneratedBundle(tmp, 3);
  fs::create_directories(tmp.Sub("site"));
  const std::vector<std::string> lazy = {"render", "-bundle", bundle, "-threshold", "1", "-out"};
  // lazy ends with "-out", so the path must be appended straight after it and extra flags only
  // then.
  auto render = [&](const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = lazy;
    args.push_back(out);
    args.insert(args.end(), extra.begin(), extra.end());
    return testing::Run("quarn-viz", args);
  };
  RunResult r = render(tmp.Sub("site/github.html"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The folder records its owner as the bare file name of the page, without a directory.
  EXPECT_EQ(ReadText(tmp.Sub("site/_quarn/.quarn-page")), "github.html\n");
  const std::string fragment = ReadText(tmp.Sub("site/_quarn/t/c1000.html"));

  r = render(tmp.Sub("site/stripe.html"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(StripStamp(r.err), "Refusing to write fragments into " + tmp.Sub("site/_quarn") +
                                   ": it holds the fragments of " + tmp.Sub("site/github.html") + ", not of " +
                                   tmp.Sub("site/stripe.html") + "; render the page into another folder\n");
  // The refusal comes before the page is written, unlike the fragment failures in the test above,
  // which leave one behind.
  EXPECT_FALSE(fs::exists(tmp.Sub("site/stripe.html")));
  EXPECT_EQ(ReadText(tmp.Sub("site/_quarn/t/c1000.html")), fragment);

  // -inline-all wins over the threshold of 1, so this page needs no fragments and may share the
  // folder with another page's.
  r = render(tmp.Sub("site/stripe.html"), {"-inline-all"});
  EXPECT_EQ(r.status, 0) << r.err << " (a single-file page writes no fragments)";
  r = render(tmp.Sub("site/github.html"));
  EXPECT_EQ(r.status, 0) << r.err;
  // Neither the refused render nor the single-file one may have changed the recorded owner.
  EXPECT_EQ(ReadText(tmp.Sub("site/_quarn/.quarn-page")), "github.html\n");

  // A folder written before pages recorded their name is taken over.
  fs::create_directories(tmp.Sub("old/_quarn/t"));
  WriteText(tmp.Sub("old/_quarn/t/c1000.html"), "old");
  r = render(tmp.Sub("old/index.html"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(tmp.Sub("old/_quarn/.quarn-page")), "index.html\n");
}

TEST(VizRenderTest, MissingBundleFlagPrintsHelp) {
  RunResult r = testing::Run("quarn-viz", {"render", "-out", "x.html"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The usage text goes to stderr. Only its first line is checked, so flags can be added without
  // touching this test.
  EXPECT_EQ(r.err.rfind("Usage of render:\n", 0), 0u);
}

}  // namespace
}  // namespace quarn::testing
