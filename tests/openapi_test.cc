// quarn-openapi produce and ingest end to end: whole bundles for small
// OpenAPI 3.0, 3.1 and Swagger 2.0 descriptions in JSON and YAML, the load
// errors, the path guard, the drift report and -sync, and the real API
// descriptions installed from npm.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSpecs = std::string(QUARN_TESTS_DIR) + "/openapi/specs";

// quarn-openapi with args (a name the test fixtures' own Run does not hide).
RunResult OpenApi(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return quarn::testing::Run("quarn-openapi", args, options);
}

// A copy of a fixture spec in a fresh source directory, with an optional
// .quarn-metadata.yaml beside it.
std::string CopySpec(const TempDir& tmp, const std::string& name, const std::string& metadata = "") {
  const std::string path = tmp.Sub("src/" + name);
  WriteText(path, ReadText(kSpecs + "/" + name));
  if (!metadata.empty()) WriteText(tmp.Sub("src/.quarn-metadata.yaml"), metadata);
  return path;
}

// Lines of text that begin with prefix ("" counts every line).
size_t CountLines(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (text.compare(at, prefix.size(), prefix) == 0) ++n;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

struct ProduceCase {
  std::string spec;
  std::string metadata;
  // Two concepts on one file rewrite it on every run.
  bool stable = true;
};

TEST(OpenApiProduceTest, WritesWholeBundles) {
  const ProduceCase cases[] = {
      {"petstore-3.0.json",
       "endpoints/listpets: Lists the pets of the store\norders.csv: from another tool\n"},
      {"petstore-3.1.yaml", ""},
      {"references-3.1.json", ""},
      {"swagger-2.0.json", ""},
      {"swagger-2.0.yaml", ""},
      {"duplicate-slugs.yaml", "", false},
      {"long-names.json", ""},
  };
  for (const ProduceCase& c : cases) {
    SCOPED_TRACE(c.spec);
    TempDir tmp;
    const std::string spec = CopySpec(tmp, c.spec, c.metadata);
    const std::string out = tmp.Sub("bundle");
    RunResult r = OpenApi({"produce", "-spec", spec, "-out", out});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    ExpectGolden(ReplaceAll(r.out, out, "OUT"), "openapi/expected/" + c.spec + ".stdout");
    ExpectTree(MapTree(ReadTree(out), MaskRunStamps), "openapi/expected/" + c.spec);

    if (!c.stable) continue;
    // A second run over the same spec writes nothing but index.md, again
    // with the same text.
    const Tree before = ReadTree(out);
    const std::string first = r.out;
    r = OpenApi({"produce", "-spec", spec, "-out", out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ReplaceAll(first, "Produced concept doc: ", "Unchanged, preserved: "));
    EXPECT_EQ(ReadTree(out), before);
  }
}

// The file names of long-names.json: a 400-byte operationId and a 300-byte
// schema name (with a two-byte character where the cut falls) shortened to
// a prefix, "-" and 12 digits of the name's SHA-256.
const std::string kLongSchema = "schemas/" + std::string(238, 'S') + "-3064e785fdc9";
const std::string kLongEndpoint =
    "endpoints/list-" + [] {
      std::string s;
      while (s.size() < 400) s += "very-long-operation-name-";
      return s.substr(0, 234);
    }() + "-e4aa3232e94b";

TEST(OpenApiProduceTest, LongNamesFitTheFileSystemAndAgreeEverywhere) {
  TempDir tmp;
  // Descriptions under the shortened keys: ingest then finds nothing to
  // report, so its whole output shows that produce and ingest agree.
  const std::string spec = CopySpec(tmp, "long-names.json",
                                    kLongSchema + ": A schema with a long name\n" + kLongEndpoint +
                                        ": An endpoint with a long name\nschemas/Short: Short\n");
  const std::string out = tmp.Sub("bundle");
  RunResult r = OpenApi({"produce", "-spec", spec, "-out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Produced concept doc: " + out + "/" + kLongSchema + ".md\n" +
                       "Produced concept doc: " + out + "/schemas/Short.md\n" +
                       "Produced concept doc: " + out + "/" + kLongEndpoint + ".md\n" +
                       "Produced index.md successfully.\n");
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    EXPECT_LE(entry.path().filename().string().size(), 255u) << entry.path();
  }
  const std::string endpoint = ReadText(out + "/" + kLongEndpoint + ".md");
  EXPECT_NE(endpoint.find("](/" + kLongSchema + ".md)"), std::string::npos) << endpoint;
  EXPECT_NE(ReadText(out + "/index.md").find("](" + kLongEndpoint + ".md) - An endpoint"),
            std::string::npos);

  // The linter resolves every link (the endpoint, Short and the schema
  // itself all point at the long schema) and finds nothing to object to.
  r = quarn::testing::Run("quarn-lint", {"lint", "-bundle", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "bundle is 100.0% enriched (placeholders: 0, broken links: 0, orphans: 0, conformance: 0)\n"
            "- concepts: 3 (3 enriched, 0 placeholder)\n"
            "- concepts missing type: 0\n"
            "- orphan nodes (no cross-links): 0\n"
            "- broken cross-links: 0\n");

  r = OpenApi({"ingest", "-spec", spec, "-bundle", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "QUARN bundle ingestion / description sync finished.\n");

  // A rerun finds the same files.
  r = OpenApi({"produce", "-spec", spec, "-out", out});
  EXPECT_EQ(r.out.find("Produced concept doc"), std::string::npos) << r.out;
}

TEST(OpenApiProduceTest, AFatalErrorKeepsTheLogOfTheConceptsWritten) {
  TempDir tmp;
  const std::string spec = CopySpec(tmp, "petstore-3.0.json");
  const std::string out = tmp.Sub("bundle");
  // The last concept cannot be written: a directory holds its place.
  fs::create_directories(out + "/endpoints/get-pets-petid.md");
  const RunResult r = OpenApi({"produce", "-spec", spec, "-out", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StripStamp(r.err), "Failed to write concept doc for endpoints/get-pets-petid: open " +
                                   out + "/endpoints/get-pets-petid.md: is a directory\n");
  const std::string golden =
      ReplaceAll(Golden("openapi/expected/petstore-3.0.json.stdout"), "OUT", out);
  EXPECT_EQ(r.out, golden.substr(0, golden.find("Produced concept doc: " + out +
                                                "/endpoints/get-pets-petid.md")));
  // Every concept written has its entry, exactly as a complete run gives
  // them, less the last one.
  std::string want = Golden("openapi/expected/petstore-3.0.json/log.md");
  const std::string last =
      "* **Creation**: Established [GET /pets/{petId}](/endpoints/get-pets-petid.md).\n";
  ASSERT_NE(want.find(last), std::string::npos);
  want.erase(want.find(last), last.size());
  EXPECT_EQ(MaskRunStamps(ReadText(out + "/log.md")), want);
  EXPECT_FALSE(fs::exists(out + "/index.md"));
}

TEST(OpenApiProduceTest, RelativeSpecPathAndOutputDirectory) {
  TempDir tmp;
  CopySpec(tmp, "swagger-2.0.yaml");
  RunOptions in_src;
  in_src.cwd = tmp.Sub("src");
  const RunResult r = OpenApi({"produce", "-spec", "swagger-2.0.yaml", "-out", "../b"}, in_src);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReplaceAll(Golden("openapi/expected/swagger-2.0.yaml.stdout"), "OUT", "../b"));
  EXPECT_NE(ReadText(tmp.Sub("b/endpoints/post-orders.md"))
                .find("resource: openapi:///swagger-2.0.yaml#/endpoints/post-orders"),
            std::string::npos);
}

TEST(OpenApiProduceTest, LoadErrorsAreFatalAndWriteNothing) {
  struct Case {
    std::string spec;
    std::string error;
  } cases[] = {
      {"unquoted-codes.yaml",
       "Failed to load spec: parse spec: yaml: line 8: mapping key 200 is not a string, so the "
       "document cannot be written as JSON (quote the key)"},
      {"broken-ref.json",
       "Failed to load spec: #/components/schemas/A/properties/b: cannot resolve reference "
       "\"#/components/schemas/B\": no member \"B\""},
      {"external-ref.yaml",
       "Failed to load spec: #/paths/~1a/get/responses/200: reference "
       "\"common.yaml#/components/responses/Ok\" points to another file; only references inside "
       "the document (beginning with \"#\") are allowed"},
      {"missing.yaml", "Failed to load spec: open SRC/missing.yaml: no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    TempDir tmp;
    std::string spec = tmp.Sub("src/" + c.spec);
    if (c.spec != "missing.yaml") spec = CopySpec(tmp, c.spec);
    fs::create_directories(tmp.Sub("src"));
    const RunResult r = OpenApi({"produce", "-spec", spec, "-out", tmp.Sub("bundle")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(StripStamp(r.err), ReplaceAll(c.error, "SRC", tmp.Sub("src")) + "\n");
    EXPECT_FALSE(fs::exists(tmp.Sub("bundle")));
  }
}

// Schema names come from the document; none may put a file outside the
// bundle.
TEST(OpenApiProduceTest, SchemaNamesStayInsideTheBundle) {
  TempDir tmp;
  std::string spec = CopySpec(tmp, "escape.yaml");
  RunResult r = OpenApi({"produce", "-spec", spec, "-out", tmp.Sub("out/bundle")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(StripStamp(r.err),
            "Refusing to write concept outside the output directory: schemas/../../escape.md\n");
  EXPECT_FALSE(fs::exists(tmp.Sub("escape.md")));
  EXPECT_FALSE(fs::exists(tmp.Sub("out")));

  // An absolute name is joined below the bundle like any other.
  spec = CopySpec(tmp, "absolute.yaml");
  r = OpenApi({"produce", "-spec", spec, "-out", tmp.Sub("b")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Produced concept doc: " + tmp.Sub("b/schemas/tmp/quarn-openapi-absolute.md") +
                       "\nProduced index.md successfully.\n");
  EXPECT_FALSE(fs::exists("/tmp/quarn-openapi-absolute.md"));
}

TEST(OpenApiProduceTest, HostileInputEndsInOneError) {
  std::string bomb = "a0: &a0 [x, x]\n";
  for (int i = 1; i <= 30; ++i) {
    const std::string n = std::to_string(i), prev = std::to_string(i - 1);
    bomb.append("a").append(n).append(": &a").append(n);
    bomb.append(" [*a").append(prev).append(", *a").append(prev).append("]\n");
  }
  const std::string open(1000, '['), close(1000, ']');
  struct Case {
    std::string name, text, error;
  } cases[] = {
      {"bomb.yaml", bomb, "Failed to load spec: parse spec: yaml: document contains excessive aliasing"},
      {"deep.yaml", "a: " + open + close + "\n",
       "Failed to load spec: parse spec: yaml: exceeded max depth of 256"},
      {"deep.json", "{\"a\": " + open + close + "}",
       "Failed to load spec: invalid JSON: nesting deeper than 512 levels"},
      {"chain.yaml",
       "openapi: 3.1.0\ncomponents:\n  schemas:\n    A: {$ref: '#/components/schemas/B'}\n"
       "    B: {$ref: '#/components/schemas/A'}\n",
       "Failed to load spec: #/components/schemas/A: reference chain never ends: "
       "\"#/components/schemas/B\" -> \"#/components/schemas/A\" -> \"#/components/schemas/B\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    WriteText(tmp.Sub(c.name), c.text);
    const RunResult r = OpenApi({"produce", "-spec", tmp.Sub(c.name), "-out", tmp.Sub("b")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(StripStamp(r.err), c.error + "\n");
    EXPECT_FALSE(fs::exists(tmp.Sub("b")));
  }
}

TEST(OpenApiProduceTest, MalformedMetadataIsFatal) {
  TempDir tmp;
  const std::string spec = CopySpec(tmp, "swagger-2.0.yaml", "[not, a, map\n");
  const RunResult r = OpenApi({"produce", "-spec", spec, "-out", tmp.Sub("bundle")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StripStamp(r.err).rfind("Failed to read folder metadata: ", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(tmp.Sub("bundle")));
}

TEST(OpenApiProduceTest, UnquotedCodesLoadOnceQuoted) {
  TempDir tmp;
  const std::string spec = tmp.Sub("src/quoted.yaml");
  WriteText(spec, ReplaceAll(ReadText(kSpecs + "/unquoted-codes.yaml"), "200:", "'200':"));
  const RunResult r = OpenApi({"produce", "-spec", spec, "-out", tmp.Sub("b")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(tmp.Sub("b/index.md")),
            "---\nquarn_version: \"0.1\"\n---\n# API Catalog: Unquoted\n\n"
            "This QUARN bundle documents an OpenAPI specification.\n\n## Concepts\n\n"
            "- [GET /a](endpoints/get-a.md) - API Endpoint\n");
}

// A bundle produced from swagger-2.0.yaml, with one description in the
// metadata beside the spec.
struct IngestFixture {
  TempDir tmp;
  std::string spec, bundle;
  IngestFixture() {
    spec = CopySpec(tmp, "swagger-2.0.yaml", "schemas/Order: An order of the store\n");
    bundle = tmp.Sub("bundle");
    const RunResult r = OpenApi({"produce", "-spec", spec, "-out", bundle});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  RunResult Ingest(bool sync) const {
    std::vector<std::string> args = {"ingest", "-spec", spec, "-bundle", bundle};
    if (sync) args.push_back("-sync");
    return OpenApi(args);
  }
  std::string Metadata() const { return ReadText(tmp.Sub("src/.quarn-metadata.yaml")); }
};

const char kPlaceholderMismatches[] =
    "Concept 'endpoints/delete-orders-orderid-items-sku' description mismatch:\n"
    "  QUARN: \"API endpoint DELETE /orders/{orderId}/items/{sku}\"\n"
    "  Metadata: \"\"\n"
    "Concept 'endpoints/post-orders' description mismatch:\n"
    "  QUARN: \"API endpoint POST /orders\"\n"
    "  Metadata: \"\"\n"
    "Concept 'schemas/Item' description mismatch:\n"
    "  QUARN: \"API schema Item\"\n"
    "  Metadata: \"\"\n";

TEST(OpenApiIngestTest, ReportsMismatchesAndWritesNothingWithoutSync) {
  IngestFixture f;
  const std::string before = f.Metadata();
  const RunResult r = f.Ingest(false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string(kPlaceholderMismatches) +
                       "QUARN bundle ingestion / description sync finished.\n");
  EXPECT_EQ(f.Metadata(), before);
}

TEST(OpenApiIngestTest, DriftAndSync) {
  IngestFixture f;
  // The DELETE operation leaves the spec; a note with frontmatter and an
  // edited description appear in the bundle.
  std::string spec = ReadText(f.spec);
  spec = spec.substr(0, spec.find("  /orders/{orderId}/items/{sku}:"));
  WriteText(f.spec, spec);
  WriteText(f.bundle + "/notes/idea.md", "---\ntype: Note\ndescription: An idea\n---\nText\n");
  const std::string order = f.bundle + "/schemas/Order.md";
  WriteText(order, ReplaceAll(ReadText(order), "description: An order of the store",
                           "description: \"  An order, \\\"placed\\\" by a customer\\n\""));

  RunResult r = f.Ingest(true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Concept 'endpoints/delete-orders-orderid-items-sku' no longer present in the spec (drift).\n"
            "Concept 'endpoints/post-orders' description mismatch:\n"
            "  QUARN: \"API endpoint POST /orders\"\n"
            "  Metadata: \"\"\n"
            "Concept 'notes/idea' no longer present in the spec (drift).\n"
            "Concept 'schemas/Item' description mismatch:\n"
            "  QUARN: \"API schema Item\"\n"
            "  Metadata: \"\"\n"
            "Concept 'schemas/Order' description mismatch:\n"
            "  QUARN: \"An order, \\\"placed\\\" by a customer\"\n"
            "  Metadata: \"An order of the store\"\n"
            "  -> Successfully updated .quarn-metadata.yaml.\n"
            "QUARN bundle ingestion / description sync finished.\n");
  ExpectGolden(f.Metadata(), "openapi/expected/synced-metadata.yaml");

  // Synced: only the drift is left, and nothing is written again.
  r = f.Ingest(true);
  EXPECT_EQ(r.out,
            "Concept 'endpoints/delete-orders-orderid-items-sku' no longer present in the spec (drift).\n"
            "Concept 'notes/idea' no longer present in the spec (drift).\n"
            "QUARN bundle ingestion / description sync finished.\n");
  EXPECT_TRUE(fs::exists(f.bundle + "/endpoints/delete-orders-orderid-items-sku.md"));
}

TEST(OpenApiIngestTest, FatalErrors) {
  IngestFixture f;
  RunResult r = OpenApi({"ingest", "-spec", f.spec, "-bundle", f.tmp.Sub("nowhere")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StripStamp(r.err), "Bundle directory not found: " + f.tmp.Sub("nowhere") + "\n");

  r = OpenApi({"ingest", "-spec", f.tmp.Sub("src/gone.yaml"), "-bundle", f.bundle});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StripStamp(r.err), "Failed to load spec: open " + f.tmp.Sub("src/gone.yaml") +
                                   ": no such file or directory\n");

  // A note without frontmatter is not a concept document; the root index.md
  // and log.md are never read.
  WriteText(f.bundle + "/notes/index.md", "# Just notes\n");
  r = f.Ingest(true);
  EXPECT_EQ(r.status, 1);
  // The walk reaches endpoints/ before notes/; what it reported stands.
  EXPECT_EQ(r.out, std::string(kPlaceholderMismatches).substr(0, r.out.size()));
  EXPECT_EQ(CountLines(r.out, "Concept '"), 2u);
  EXPECT_EQ(StripStamp(r.err).rfind("Failed to read concept doc " + f.bundle + "/notes/index.md: ", 0), 0u)
      << r.err;
  EXPECT_EQ(f.Metadata(), "schemas/Order: An order of the store\n");
}

// The real API descriptions installed from npm by scripts/deps.sh.
std::vector<std::string> RealDocuments(const std::string& modules) {
  std::vector<std::string> specs;
  const std::string examples = modules + "/@readme/oas-examples";
  for (const char* version : {"2.0", "3.0", "3.1"}) {
    for (const auto& entry : fs::recursive_directory_iterator(examples + "/" + version)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".json" || ext == ".yaml")) {
        specs.push_back(entry.path().string());
      }
    }
  }
  std::sort(specs.begin(), specs.end());
  specs.push_back(modules + "/@octokit/openapi/generated/api.github.com.json");
  return specs;
}


TEST(OpenApiRealDocumentsTest, EveryDocumentProducesABundle) {
  const std::string modules = std::string(QUARN_TESTS_DIR) + "/openapi/node_modules";
  if (!fs::exists(modules + "/@readme/oas-examples") ||
      !fs::exists(modules + "/@octokit/openapi")) {
    GTEST_SKIP() << "the npm test inputs are not installed (scripts/deps.sh runs npm ci in "
                    "tests/openapi)";
  }
  // A description without schemas and operations yields no concept, so
  // nothing creates the output directory before index.md is written.
  const std::map<std::string, std::string> no_concepts = {
      {"3.0/json/openapi-workshop/title.json",
       "Failed to write index.md: open OUT/index.md: no such file or directory\n"},
  };
  const std::vector<std::string> specs = RealDocuments(modules);
  EXPECT_GT(specs.size(), 100u);
  for (const std::string& spec : specs) {
    SCOPED_TRACE(spec);
    TempDir tmp;
    const std::string out = tmp.Sub("b");
    const std::string rel = spec.substr(spec.find("oas-examples/") == std::string::npos
                                            ? 0
                                            : spec.find("oas-examples/") + 13);
    if (auto known = no_concepts.find(rel); known != no_concepts.end()) {
      const RunResult r = OpenApi({"produce", "-spec", spec, "-out", out});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(StripStamp(r.err), ReplaceAll(known->second, "OUT", out));
      fs::create_directories(out);
    }
    const RunResult r = OpenApi({"produce", "-spec", spec, "-out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // One report line per concept, and every concept listed in index.md.
    const size_t concepts = CountLines(r.out, "Produced concept doc: ") +
                            CountLines(r.out, "Unchanged, preserved: ");
    EXPECT_EQ(CountLines(r.out, ""), concepts + 1);
    EXPECT_EQ(CountLines(ReadText(out + "/index.md"), "- ["), concepts);
    // The linter finds every document conforming (links to schemas that a
    // property reference names need not exist).
    const RunResult lint = quarn::testing::Run(
        "quarn-lint", {"lint", "-bundle", out, "-max-broken-links", "1000000000"});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  }
}

}  // namespace
}  // namespace quarn::testing
