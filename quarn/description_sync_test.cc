/*
 * Runs SyncDescriptions on a small bundle in a fresh temporary directory and checks its returned
 * status, its reported text and the metadata file beside the bundle. Tests lay out their files
 * first, then call Sync, which passes the metadata map in directly and collects the output in
 * out_. The rules set up beforehand decide which keys count as present.
 */
#include "quarn/description_sync.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "quarn/concept_path.h"
#include "quarn/fileio.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The procedure as a tool whose concepts are all .md files and whose
// source knows the keys "schemas/Pet" and "schemas/User".
class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/description_syncXXXXXX";
    // mkdtemp replaces the X's inside the array itself, so root_ can only be taken from it
    // afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    rules_.key_of = [](std::string_view rel) { return std::string(ConceptIdOf(rel)); };
    rules_.present = [](const std::string& key) {
      return key == "schemas/Pet" || key == "schemas/User";
    };
    rules_.absence_line = [](const std::string& key) {
      return "Concept '" + key + "' no longer present in the spec (drift).\n";
    };
    rules_.subject = "Concept";
  }
  void TearDown() override { fs::remove_all(root_); }

  void Doc(const std::string& rel, const std::string& description) {
    const std::string path = root_ + "/bundle/" + rel;
    // This also creates the bundle directory; without a Doc call it does not exist.
    ASSERT_TRUE(MakeDirs(DirName(path)));
    // The description goes in as raw YAML, so a caller can pass its own quotes.
    ASSERT_TRUE(WriteFileAtomic(path, "---\ntitle: x\ndescription: " + description + "\n---\nbody\n"));
  }
  Status Sync(bool sync, FolderMetadata meta = {}) {
    // Cleared so that a second call in the same test is compared on its own output.
    out_.clear();
    SyncInput input{root_ + "/bundle", root_, std::move(meta), sync};
    return SyncDescriptions(input, rules_, [&](std::string_view s) { out_ += s; });
  }

  std::string root_;
  SyncRules rules_;
  std::string out_;
};

TEST_F(SyncTest, ReportsAndWritesTheMapOnce) {
  Doc("schemas/Pet.md", "A pet");
  // Two quoted spaces: a blank description is expected to be reported and stored as "".
  Doc("schemas/User.md", "'  '");
  Doc("schemas/Gone.md", "Old");
  ASSERT_TRUE(WriteFileAtomic(root_ + "/bundle/index.md", "not a concept\n"));
  ASSERT_TRUE(WriteFileAtomic(root_ + "/bundle/log.md", "not a concept\n"));
  ASSERT_TRUE(WriteFileAtomic(root_ + "/bundle/notes.txt", "ignored\n"));
  ASSERT_TRUE(WriteFileAtomic(root_ + "/.quarn-metadata.yaml", ""));

  ASSERT_TRUE(Sync(false, {{"schemas/User", "Someone"}}));
  EXPECT_EQ(out_,
            "Concept 'schemas/Gone' no longer present in the spec (drift).\n"
            "Concept 'schemas/Pet' description mismatch:\n  QUARN: \"A pet\"\n  Metadata: \"\"\n"
            "Concept 'schemas/User' description mismatch:\n  QUARN: \"\"\n  Metadata: \"Someone\"\n"
            "QUARN bundle ingestion / description sync finished.\n");
  // With sync false the differences are reported but the file stays empty.
  EXPECT_EQ(ReadFile(root_ + "/.quarn-metadata.yaml").value(), "");

  ASSERT_TRUE(Sync(true, {{"schemas/User", "Someone"}}));
  EXPECT_TRUE(out_.ends_with("  -> Successfully updated .quarn-metadata.yaml.\n"
                             "QUARN bundle ingestion / description sync finished.\n"));
  // Gone has no line because its key is not present, and User's blank description replaces
  // "Someone".
  EXPECT_EQ(ReadFile(root_ + "/.quarn-metadata.yaml").value(),
            "schemas/Pet: A pet\nschemas/User: \"\"\n");
}

TEST_F(SyncTest, DeeperIndexFilesAreReadAndMustBeDocuments) {
  Doc("schemas/Pet.md", "A pet");
  ASSERT_TRUE(MakeDirs(root_ + "/bundle/notes"));
  ASSERT_TRUE(WriteFileAtomic(root_ + "/bundle/notes/index.md", "no frontmatter\n"));
  Status s = Sync(true, {{"schemas/Pet", "Other"}});
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().message.starts_with("Failed to read concept doc " + root_ +
                                            "/bundle/notes/index.md: "))
      << s.error().message;
  // Pet differs from its metadata, yet the failed run must leave no file behind.
  EXPECT_FALSE(fs::exists(root_ + "/.quarn-metadata.yaml"));
}

TEST_F(SyncTest, WalkErrorsAreFatal) {
  Status s = Sync(false);
  ASSERT_FALSE(s);
  // No document was laid out, so lstat on the bundle root fails; SysError lowercases the system
  // text's first letter.
  EXPECT_EQ(s.error().message,
            "Walking bundle failed: lstat " + root_ + "/bundle: no such file or directory");
}

}  // namespace
}  // namespace quarn
