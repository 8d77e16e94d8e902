/*
 * Runs the ingest helpers against a small bundle built on disk for each test. The success path
 * compares the captured output whole, so wording and order of the lines are fixed here. The fatal
 * paths run in a child process, whose exit code and message are checked.
 */
#include "quarn/ingest_cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "quarn/fileio.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class IngestCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template must be a writable array.
    char tmpl[] = "/tmp/ingest_cliXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_TRUE(MakeDirs(root_ + "/bundle/schemas"));
    ASSERT_TRUE(WriteFileAtomic(root_ + "/bundle/schemas/Pet.md",
                                "---\ntitle: Pet\ndescription: A pet\n---\nbody\n"));
    // Absent from the concepts that the first test loads, so it is reported as drift.
    ASSERT_TRUE(WriteFileAtomic(root_ + "/bundle/schemas/Gone.md",
                                "---\ntitle: Gone\ndescription: Old\n---\nbody\n"));
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string root_;
};

TEST_F(IngestCliTest, ConceptRecordsReportDriftAndMismatch) {
  ASSERT_TRUE(WriteFileAtomic(root_ + "/.quarn-metadata.yaml", "schemas/Pet: A cat\n"));
  bool loaded = false;
  ::testing::internal::CaptureStdout();
  IngestConceptRecords(root_ + "/bundle", root_ + "/spec.yaml", false, "spec", [&] {
    loaded = true;
    return std::vector<Concept>{{"schemas/Pet", "Schema", "Pet", "", {}}};
  });
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Concept 'schemas/Gone' no longer present in the spec (drift).\n"
            "Concept 'schemas/Pet' description mismatch:\n"
            "  QUARN: \"A pet\"\n  Metadata: \"A cat\"\n"
            "QUARN bundle ingestion / description sync finished.\n");
  EXPECT_TRUE(loaded);
}

TEST_F(IngestCliTest, MissingBundleIsFatalBeforeTheSourceLoads) {
  // A loader that ran would abort and die by a signal, not exit with code 1, so this also proves
  // that the bundle check comes first.
  EXPECT_EXIT(IngestConceptRecords(root_ + "/nothing", root_ + "/spec.yaml", false, "spec",
                                   []() -> std::vector<Concept> { std::abort(); }),
              ::testing::ExitedWithCode(1), "Bundle directory not found: .*/nothing\n");
  // A path that exists, whatever it is, passes.
  RequireBundle(root_ + "/bundle/schemas/Pet.md");
}

TEST_F(IngestCliTest, UnreadableMetadataIsFatal) {
  // A directory in the file's place makes the read fail whatever the user's permissions, root
  // included.
  ASSERT_TRUE(MakeDirs(root_ + "/.quarn-metadata.yaml"));
  EXPECT_EXIT(ReadMetadataOrExit(root_), ::testing::ExitedWithCode(1),
              "Failed to read folder metadata: ");
}

}  // namespace
}  // namespace quarn
