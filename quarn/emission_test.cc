/*
 * Checks the emission step on real files under a temporary directory: what is written, what is
 * left alone, what the log says and which message each failure carries. Most tests use the
 * EmitConcept overload that makes a new run per call, so a second call finds the directory already
 * there and goes through the merge with the file on disk. The fixture's fixed clock makes the
 * expected log text exact.
 */
#include "quarn/emission.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <unistd.h>

#include <filesystem>

#include "quarn/fileio.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class EmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/emission_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Not created here, so the tests can see whether an emission makes the output directory
    // itself.
    out_ = root_ + "/out";
  }
  void TearDown() override { fs::remove_all(root_); }

  FreshConcept Concept(const std::string& path, const std::string& body) {
    FreshConcept c;
    c.path = path;
    c.title = "orders";
    // Differs from the title, which shows that write errors use this key while log entries use the
    // title.
    c.message_key = "orders.csv";
    c.doc = MakeFreshDoc("CSV File", "orders", "CSV file orders", "file:///x/orders.csv",
                         {"csv", "table"}, clock_.timestamp, body);
    c.index_line = "- [orders.csv](" + path + ") - CSV file\n";
    return c;
  }
  std::string Log() { return ReadFile(out_ + "/log.md").value_or("(none)"); }

  std::string root_, out_;
  RunClock clock_{"2026-08-30T21:19:35+02:00", "2026-08-30"};
};

TEST(RunClockTest, TimestampAndDateForms) {
  const RunClock clock = RunClock::Now();
  // The zone is either "Z" or a signed offset with a colon, whichever the machine's time zone
  // gives.
  EXPECT_TRUE(RE2::FullMatch(clock.timestamp,
                             R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2}))"))
      << clock.timestamp;
  EXPECT_TRUE(RE2::FullMatch(clock.date, R"(\d{4}-\d{2}-\d{2})")) << clock.date;
}

TEST(MakeFreshDocTest, SetsExactlyTheProducerFields) {
  const ConceptDoc doc = MakeFreshDoc("T", "t", "d", "r", {"a", "b"}, "ts", "body\n");
  ConceptDoc want;
  want.frontmatter.type = "T";
  want.frontmatter.title = "t";
  want.frontmatter.description = "d";
  want.frontmatter.resource = "r";
  want.frontmatter.tags = {"a", "b"};
  want.frontmatter.timestamp = "ts";
  want.body = "body\n";
  EXPECT_EQ(doc, want);
}

TEST_F(EmissionTest, CreatesThenPreservesThenUpdates) {
  auto first = EmitConcept(out_, Concept("tables/orders.md", "# Columns\n"), clock_);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_TRUE(first->written);
  EXPECT_EQ(first->target, out_ + "/tables/orders.md");
  const std::string written = ReadFile(first->target).value();

  // One more blank line at the end is no structural change, so the file keeps its exact bytes and
  // no log entry is added.
  auto again = EmitConcept(out_, Concept("tables/orders.md", "# Columns\n\n"), clock_);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->written);
  EXPECT_EQ(ReadFile(first->target).value(), written);

  auto changed = EmitConcept(out_, Concept("tables/orders.md", "# Columns\n\n| a |\n"), clock_);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->written);
  // Two entries for three calls, under one date heading, with the newer one on top.
  EXPECT_EQ(Log(),
            "# Change Log\n\n## 2026-08-30\n\n"
            "* **Update**: Structure changed for [orders](/tables/orders.md).\n"
            "* **Creation**: Established [orders](/tables/orders.md).\n");
}

TEST_F(EmissionTest, UnreadableExistingDocumentIsReplacedAsACreation) {
  ASSERT_TRUE(MakeDirs(out_ + "/tables"));
  // Without a header the file can't be read as a concept document, so the merge sees no old
  // document and the log says Creation although a file was there.
  ASSERT_TRUE(WriteFileAtomic(out_ + "/tables/orders.md", "no header\n"));
  auto r = EmitConcept(out_, Concept("tables/orders.md", "# Columns\n"), clock_);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->written);
  EXPECT_EQ(Log(), "# Change Log\n\n## 2026-08-30\n\n"
                   "* **Creation**: Established [orders](/tables/orders.md).\n");
}

TEST_F(EmissionTest, RefusesPathsOutsideTheBundle) {
  // A leading "..", an absolute path, a path that climbs out only after cleaning, and the bare
  // parent directory.
  for (const char* path : {"../orders.md", "/etc/orders.md", "tables/../../orders.md", ".."}) {
    auto r = EmitConcept(out_, Concept(path, "x\n"), clock_);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message,
              std::string("Refusing to write concept outside the output directory: ") + path);
  }
  // The refusal comes before any directory is made, so even the output directory is absent.
  EXPECT_FALSE(fs::exists(out_));
  EXPECT_FALSE(fs::exists(root_ + "/orders.md"));
  // Climbing back into the bundle is fine.
  auto inside = EmitConcept(out_, Concept("tables/../orders.md", "x\n"), clock_);
  ASSERT_TRUE(inside) << inside.error().message;
  EXPECT_EQ(inside->target, out_ + "/orders.md");
}

TEST_F(EmissionTest, FailureMessages) {
  ASSERT_TRUE(MakeDirs(out_));
  // IsDirectory is false for a plain file, so MakeDirs is tried and fails on it.
  ASSERT_TRUE(WriteFileAtomic(out_ + "/tables", "a file where a directory should be\n"));
  auto r = EmitConcept(out_, Concept("tables/orders.md", "x\n"), clock_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("Failed to create concept subdirectories: "))
      << r.error().message;

  ASSERT_TRUE(MakeDirs(out_ + "/docs/orders.md"));  // a directory in the document's place
  // The docs directory exists, so the old document is looked for first. That read fails and is
  // ignored; the error comes from the write.
  r = EmitConcept(out_, Concept("docs/orders.md", "x\n"), clock_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("Failed to write concept doc for orders.csv: "))
      << r.error().message;

  // With a directory in the place of log.md the log step fails, but only after the document was
  // written, which the last check confirms.
  ASSERT_TRUE(MakeDirs(out_ + "/log.md"));
  r = EmitConcept(out_, Concept("more/orders.md", "x\n"), clock_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("Failed to append log entry: ")) << r.error().message;
  EXPECT_TRUE(fs::exists(out_ + "/more/orders.md"));
}

// Write permissions bind only a user other than root.
TEST_F(EmissionTest, PermissionsOfTheDocumentDecide) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  ASSERT_TRUE(EmitConcept(out_, Concept("tables/orders.md", "old\n"), clock_));
  const std::string doc = out_ + "/tables/orders.md";
  // A document that may not be written is not replaced.
  fs::permissions(doc, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Replacing a file by rename needs write permission on the directory alone, so this refusal
  // depends on the file's own permission being checked.
  auto r = EmitConcept(out_, Concept("tables/orders.md", "new\n"), clock_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "Failed to write concept doc for orders.csv: open " + doc + ": permission denied");
  // A writable document in a directory that takes no new files is.
  fs::permissions(doc, fs::perms::owner_write, fs::perm_options::add);
  fs::permissions(out_ + "/tables", fs::perms::owner_write, fs::perm_options::remove);
  // No temporary file can be created in this directory, so the document has to be rewritten in
  // place.
  r = EmitConcept(out_, Concept("tables/orders.md", "new\n"), clock_);
  // Restored before the assertion, which would leave the test on failure and keep TearDown from
  // removing the tree.
  fs::permissions(out_ + "/tables", fs::perms::owner_write, fs::perm_options::add);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->written);
  EXPECT_TRUE(ReadFile(doc).value().ends_with("---\nnew\n"));
}

TEST_F(EmissionTest, IndexHoldsOnlyTheVersionAndTheLines) {
  ASSERT_TRUE(MakeDirs(out_));
  // The empty bodies don't matter: the index takes only the index_line of each concept, in the
  // order given.
  ASSERT_TRUE(WriteBundleIndex(out_, "# Head\n\nIntro.\n\n## Files\n\n",
                               {Concept("tables/a.md", ""), Concept("tables/b.md", "")}));
  EXPECT_EQ(ReadFile(out_ + "/index.md").value(),
            "---\nquarn_version: \"0.1\"\n---\n# Head\n\nIntro.\n\n## Files\n\n"
            "- [orders.csv](tables/a.md) - CSV file\n- [orders.csv](tables/b.md) - CSV file\n");
  // The index step makes no directories, unlike EmitConcept, so a missing output directory is an
  // error.
  Status missing = WriteBundleIndex(root_ + "/nowhere", "# Head\n", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("Failed to write index.md: "));
}

}  // namespace
}  // namespace quarn
