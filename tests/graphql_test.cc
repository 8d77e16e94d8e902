// quarn-graphql produce and ingest on small schemas: whole concept
// documents, index.md, log.md and the report lines compared with the
// expected files under tests/graphql/.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "harness.h"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;

// Tests change only the copies in their work directory. An updating run does write below this
// directory, because the expected files live here as well.
const std::string kShop = std::string(QUARN_TESTS_DIR) + "/graphql/shop";

// A work directory holding src/ (a copy of the shop schema and its
// metadata) where the commands run.
class GraphqlTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so changes to src/ or bundle/ do not reach the
  // next one. The directory must exist before copy_file, which does not create it.
  void SetUp() override {
    fs::create_directories(dir_.Sub("src"));
    fs::copy_file(kShop + "/schema.graphql", dir_.Sub("src/schema.graphql"));
    // No command line names this file. It has to lie beside the schema, under exactly this name,
    // to be picked up.
    fs::copy_file(kShop + "/.quarn-metadata.yaml", dir_.Sub("src/.quarn-metadata.yaml"));
  }

  RunResult Tool(const std::vector<std::string>& args) {
    // Qualified because the base class has its own Run. The work directory becomes the child's
    // current directory, so relative paths keep the random temporary name out of the arguments.
    return quarn::testing::Run("quarn-graphql", args, RunOptions{dir_.path(), {}, {}});
  }

  // The arguments are fixed, so a second call in a test works on the bundle the first one left.
  RunResult Produce() { return Tool({"produce", "-schema", "src/schema.graphql", "-out", "bundle"}); }

  // Gives an empty tree when no bundle has been written.
  Tree Bundle() const { return ReadTree(dir_.Sub("bundle")); }

  TempDir dir_;
};

TEST_F(GraphqlTest, ProduceWritesEveryConceptIndexAndLog) {
  const RunResult r = Produce();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ExpectGolden(r.out, "graphql/shop/produce.out");
  // Timestamps and log dates differ from run to run, so they are masked before the comparison. The
  // report line above is compared as it is.
  ExpectTree(MapTree(Bundle(), MaskRunStamps), "graphql/shop/bundle");
}

TEST_F(GraphqlTest, SecondRunLeavesEverythingAlone) {
  // Fatal on failure, since without a first bundle the second run would prove nothing.
  ASSERT_EQ(Produce().status, 0);
  Tree before = Bundle();
  // A changed metadata entry reaches index.md only.
  WriteText(dir_.Sub("src/.quarn-metadata.yaml"), "types/Post: A message by a user.\n");
  const RunResult r = Produce();
  EXPECT_EQ(r.status, 0);
  ExpectGolden(r.out, "graphql/shop/produce-again.out");
  Tree after = Bundle();
  // If index.md were gone, the lookup would add an empty entry, which is then compared as empty
  // text.
  ExpectGolden(after["index.md"], "graphql/shop/index-again.md");
  before.erase("index.md");
  after.erase("index.md");
  // The trees are compared unmasked, so a document rewritten with another timestamp counts as a
  // change. index.md was checked on its own and is left out on both sides.
  EXPECT_EQ(after, before);
}

TEST_F(GraphqlTest, StructuralChangeKeepsEditedDescription) {
  ASSERT_EQ(Produce().status, 0);
  const std::string user = dir_.Sub("bundle/types/User.md");
  std::string doc = ReadText(user);
  ASSERT_NE(doc.find("description: A registered person of the shop.\n"), std::string::npos);
  // RE2::Replace changes the first match only, here one whole line. The assertion above makes sure
  // that the generated description was there to be replaced.
  RE2::Replace(&doc, R"(description: [^\n]*\n)", "description: Anyone with an account.\n");
  WriteText(user, doc);
  std::string schema = ReadText(dir_.Sub("src/schema.graphql"));
  // The new field changes the structure of a type, so the document has to be written again while
  // the edited description must survive.
  RE2::Replace(&schema, R"(  status: Status!\n)", "  status: Status!\n  email: String\n");
  WriteText(dir_.Sub("src/schema.graphql"), schema);
  const RunResult r = Produce();
  EXPECT_EQ(r.status, 0);
  ExpectGolden(r.out, "graphql/shop/produce-changed.out");
  ExpectGolden(MaskRunStamps(ReadText(user)), "graphql/shop/User-changed.md");
  ExpectGolden(MaskRunStamps(ReadText(dir_.Sub("bundle/log.md"))), "graphql/shop/log-changed.md");
}

TEST_F(GraphqlTest, ProduceFailures) {
  struct Case {
    std::string schema_text;  // empty: no schema file at all
    std::string metadata;
    std::string want;
  };
  // The expected message holds a resolved path. If the temporary directory is reached through a
  // symbolic link, dir_.Sub would spell it differently.
  const std::string abs = fs::weakly_canonical(dir_.Sub("src")).string();
  const std::vector<Case> cases = {
      {"type Query { a: Missing }\n", "", "Failed to load GraphQL schema: schema.graphql:1:17: unknown type \"Missing\"\n"},
      {"type Query {\n  a: Int\n  a: Int\n}\n", "",
       "Failed to load GraphQL schema: schema.graphql:3:3: the field \"Query.a\" is defined more than once\n"},
      {"", "", "Failed to load GraphQL schema: open " + abs + "/schema.graphql: no such file or directory\n"},
  };
  for (const Case& c : cases) {
    // Clears what SetUp or the previous row left. Removing a file that does not exist is no error,
    // so the order of rows does not matter.
    fs::remove(dir_.Sub("src/schema.graphql"));
    fs::remove(dir_.Sub("src/.quarn-metadata.yaml"));
    if (!c.schema_text.empty()) WriteText(dir_.Sub("src/schema.graphql"), c.schema_text);
    const RunResult r = Produce();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(StripStamp(r.err), c.want);
    EXPECT_EQ(r.status, 1);
    // A failed load must come before any output, so not even the directory may exist.
    EXPECT_FALSE(fs::exists(dir_.Sub("bundle")));
  }
}

TEST_F(GraphqlTest, ProduceRejectsMalformedMetadata) {
  WriteText(dir_.Sub("src/.quarn-metadata.yaml"), "types/User: [unclosed\n");
  const RunResult r = Produce();
  EXPECT_EQ(r.out, "");
  // rfind with position 0 tests for a prefix. The detail behind it is not pinned down.
  EXPECT_EQ(StripStamp(r.err).rfind("Failed to read folder metadata: ", 0), 0u) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir_.Sub("bundle")));
}

TEST_F(GraphqlTest, IngestReportsDriftAndMismatches) {
  ASSERT_EQ(Produce().status, 0);
  // The next version of the schema drops the union and renames a query;
  // the bundle's description of User was improved meanwhile.
  WriteText(dir_.Sub("src/schema.graphql"), ReadText(kShop + "/schema-v2.graphql"));
  std::string user = ReadText(dir_.Sub("bundle/types/User.md"));
  RE2::Replace(&user, R"(description: [^\n]*\n)", "description: Anyone with an account.\n");
  WriteText(dir_.Sub("bundle/types/User.md"), user);
  // Kept to show that ingest without -sync only reports.
  const std::string metadata_before = ReadText(dir_.Sub("src/.quarn-metadata.yaml"));

  RunResult r = Tool({"ingest", "-schema", "src/schema.graphql", "-bundle", "bundle"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ExpectGolden(r.out, "graphql/shop/ingest.out");
  EXPECT_EQ(ReadText(dir_.Sub("src/.quarn-metadata.yaml")), metadata_before);

  // Same inputs as before, now with -sync, which writes the bundle's descriptions back to the
  // metadata file.
  r = Tool({"ingest", "-schema", "src/schema.graphql", "-bundle", "bundle", "-sync"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ExpectGolden(r.out, "graphql/shop/ingest-sync.out");
  ExpectGolden(ReadText(dir_.Sub("src/.quarn-metadata.yaml")), "graphql/shop/synced-metadata.yaml");

  // Once synced, nothing differs any more and nothing is written.
  r = Tool({"ingest", "-schema", "src/schema.graphql", "-bundle", "bundle", "-sync"});
  EXPECT_EQ(r.status, 0);
  ExpectGolden(r.out, "graphql/shop/ingest-synced.out");
}

TEST_F(GraphqlTest, IngestFailures) {
  RunResult r = Tool({"ingest", "-schema", "src/schema.graphql", "-bundle", "nope"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(StripStamp(r.err), "Bundle directory not found: nope\n");
  EXPECT_EQ(r.status, 1);

  // With an empty bundle directory in place the directory check passes and the schema error can
  // show. Column 28 is the second "Query", not the keyword before it.
  fs::create_directories(dir_.Sub("bundle"));
  WriteText(dir_.Sub("src/schema.graphql"), "type Query { a: Int } type Query { b: Int }\n");
  r = Tool({"ingest", "-schema", "src/schema.graphql", "-bundle", "bundle"});
  EXPECT_EQ(StripStamp(r.err),
            "Failed to load GraphQL schema: schema.graphql:1:28: there can be only one type named \"Query\"\n");
  EXPECT_EQ(r.status, 1);

  // Every .md file of the bundle but the root index.md and log.md must be a
  // concept document.
  fs::copy_file(kShop + "/schema.graphql", dir_.Sub("src/schema.graphql"), fs::copy_options::overwrite_existing);
  WriteText(dir_.Sub("bundle/index.md"), "not a concept\n");
  // WriteText creates notes/ on the way. The exemption holds for the root index.md only, so the
  // error must name this file and not the other.
  WriteText(dir_.Sub("bundle/notes/index.md"), "not a concept either\n");
  r = Tool({"ingest", "-schema", "src/schema.graphql", "-bundle", "bundle", "-sync"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(StripStamp(r.err),
            "Failed to read concept doc bundle/notes/index.md: invalid QUARN concept file format: missing "
            "frontmatter boundaries\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace quarn::testing
