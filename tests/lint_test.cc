// quarn-lint lint and quarn-viz coverage end to end: the whole text and
// JSON reports of fixture bundles, the gate conditions and their order, and
// the files that become findings instead of failures.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the fixture bundle tests/lint/<name> in a fresh directory, run
// with that directory as the working directory so that paths in messages
// stay short and stable.
class Bundle {
 public:
  // Works on a copy, so tests may add or change files without touching the fixture. Symbolic links
  // are copied as links, not as what they point to.
  explicit Bundle(const std::string& name) : name_(name) {
    fs::copy(std::string(QUARN_TESTS_DIR) + "/lint/" + name, dir_.Sub(name),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  // What the repository cannot hold: a .git folder, dangling links, a link
  // to a directory named like a document, a linked folder.
  void AddRuntimeEntries() {
    // The file is a complete concept that nothing links to, so counting it would change the totals
    // in the report. The expected files for mixed include the effect of these entries, so call
    // this before Run.
    WriteText(dir_.Sub(name_ + "/.git/notes.md"),
              "---\ntype: Note\ndescription: Hidden notes\n---\nNothing links here.\n");
    fs::create_symlink("nowhere.md", dir_.Sub(name_ + "/dangling.md"));
    // A link target is resolved from the link's own folder: ../tables seen from apis/ is the
    // bundle's tables folder.
    fs::create_directory_symlink("../tables", dir_.Sub(name_ + "/apis/linked.md"));
    fs::create_directory_symlink("tables", dir_.Sub(name_ + "/alias"));
  }
  // Puts the caller's arguments last, after the command and -bundle. The call below needs the
  // testing:: qualifier because this member hides the free function of the same name.
  RunResult Run(const std::string& program, const std::string& command,
                std::vector<std::string> args) const {
    std::vector<std::string> full = {command, "-bundle", name_};
    full.insert(full.end(), args.begin(), args.end());
    return testing::Run(program, full, RunOptions{dir_.path(), {}, {}});
  }
  // Sub gives paths inside the bundle, while root is the directory above it, where the programs
  // run.
  std::string Sub(const std::string& rel) const { return dir_.Sub(name_ + "/" + rel); }
  const std::string& root() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string name_;
};

// Program and subcommand pairs, for checks that must hold for both programs alike.
const std::vector<std::pair<std::string, std::string>> kCommands = {{"quarn-lint", "lint"},
                                                                   {"quarn-viz", "coverage"}};

struct ReportCase {
  std::string bundle;
  std::string golden;  // tests/lint/expected/<golden>.txt and .json
};

const std::vector<ReportCase> kReports = {
    {"empty", "empty"}, {"clean", "clean"}, {"untyped", "untyped"}, {"mixed", "mixed"}};

// Both programs are held to the same expected files, so a change to the report in one of them has
// to be made in the other too.
TEST(LintReportTest, TextAndJsonFromBothPrograms) {
  for (const ReportCase& c : kReports) {
    Bundle b(c.bundle);
    if (c.bundle == "mixed") b.AddRuntimeEntries();
    SCOPED_TRACE(c.bundle);
    const std::string text = "lint/expected/" + c.golden + ".txt";
    const std::string json = "lint/expected/" + c.golden + ".json";
    // Only the report is compared here, not the exit status. The gate options differ between the
    // calls, yet the text must match that of a plain coverage run, so options must not leak into
    // the report.
    ExpectGolden(b.Run("quarn-lint", "lint", {"-require-types=false", "-max-broken-links", "99"}).out,
                 text);
    ExpectGolden(b.Run("quarn-lint", "lint", {"-json", "-max-broken-links=99"}).out, json);
    ExpectGolden(b.Run("quarn-viz", "coverage", {}).out, text);
    ExpectGolden(b.Run("quarn-viz", "coverage", {"-json"}).out, json);
  }
}

// Failed conditions are listed together in a fixed order: conformance, missing types, broken
// links, enrichment, orphans. Limits are inclusive: mixed has 4 broken links and passes a maximum
// of 4 but not 3, and its 40.0% passes a minimum of 40 but not 40.1. A maximum of -1 fails even
// clean, since 0 is greater than -1.
TEST(LintGateTest, ConditionsInOrder) {
  const struct {
    std::string bundle;
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {"empty", {}, "", 0},
      {"clean", {"-strict", "-min", "100"}, "", 0},
      {"untyped", {}, "lint failed:\n  - 1 concept(s) missing a type\n", 1},
      {"untyped", {"-require-types=false"}, "", 0},
      {"clean", {"-max-broken-links", "-1"},
       "lint failed:\n  - 0 broken cross-link(s) (max -1)\n", 1},
      {"mixed", {"-max-broken-links", "4", "-require-types=false"},
       "lint failed:\n  - 7 spec-conformance violation(s)\n", 1},
      {"mixed", {},
       "lint failed:\n  - 7 spec-conformance violation(s)\n  - 1 concept(s) missing a type\n"
       "  - 4 broken cross-link(s) (max 0)\n",
       1},
      {"mixed", {"-strict", "-min=40.1", "-max-broken-links=3", "-json"},
       "lint failed:\n  - 7 spec-conformance violation(s)\n  - 1 concept(s) missing a type\n"
       "  - 4 broken cross-link(s) (max 3)\n  - 40.0% enriched < 40.1% required\n"
       "  - 2 orphan concept(s) with no cross-links\n",
       1},
      {"mixed", {"-min", "40", "-max-broken-links", "4", "-require-types=0"},
       "lint failed:\n  - 7 spec-conformance violation(s)\n", 1},
  };
  for (const auto& c : cases) {
    Bundle b(c.bundle);
    if (c.bundle == "mixed") b.AddRuntimeEntries();
    const RunResult r = b.Run("quarn-lint", "lint", c.args);
    std::string label = c.bundle;
    for (const auto& a : c.args) label += " " + a;
    EXPECT_EQ(r.err, c.err) << label;
    EXPECT_EQ(r.status, c.status) << label;
    // Only the last argument is looked at, so a case that wants JSON must put -json at the end.
    const bool json = !c.args.empty() && c.args.back() == "-json";
    SCOPED_TRACE(label);
    // The report is expected in full on standard output even when the gate fails.
    ExpectGolden(r.out, "lint/expected/" + c.bundle + (json ? ".json" : ".txt"));
  }
}

TEST(LintGateTest, OrphansOnlyFailUnderStrict) {
  Bundle b("empty");
  // The document links only to itself, and such a link does not save it from being an orphan.
  WriteText(b.Sub("a.md"), "---\ntype: T\ndescription: Alone\n---\n[me](a.md)\n");
  EXPECT_EQ(b.Run("quarn-lint", "lint", {}).status, 0);
  const RunResult r = b.Run("quarn-lint", "lint", {"-strict"});
  EXPECT_EQ(r.err, "lint failed:\n  - 1 orphan concept(s) with no cross-links\n");
  EXPECT_EQ(r.status, 1);
}

// 323 of 404 is 79.95 % and rounds to 80.0; 163 of 204 is 79.90 %.
void WriteShare(const Bundle& b, int enriched, int total) {
  // The first enriched files get a real description; the rest get one in the form of generated
  // text, which does not count as enriched. None has a link, so all of them are orphans under
  // -strict.
  for (int i = 0; i < total; ++i) {
    std::string name = "c";
    name += std::to_string(i);
    name += ".md";
    std::string text = "---\ntype: T\ndescription: ";
    text += i < enriched ? "Described" : "CSV file c.csv";
    text += "\n---\n";
    WriteText(b.Sub(name), text);
  }
}

// The gate compares the share after rounding to one decimal, the same number the report prints.
// 323 of 404 becomes 80.0 and passes a minimum of 80, while 163 of 204 becomes 79.9 and fails.
TEST(MinimumGateTest, RoundedShareDecides) {
  {
    Bundle b("empty");
    WriteShare(b, 323, 404);
    for (const auto& [program, command] : kCommands) {
      const RunResult r = b.Run(program, command, {"-min", "80"});
      EXPECT_EQ(r.err, "") << program;
      EXPECT_EQ(r.status, 0) << program;
      EXPECT_TRUE(r.out.starts_with("bundle is 80.0% enriched")) << r.out;
    }
  }
  Bundle b("empty");
  WriteShare(b, 163, 204);
  RunResult r = b.Run("quarn-lint", "lint", {"-min", "80", "-strict"});
  EXPECT_EQ(r.err, "lint failed:\n  - 79.9% enriched < 80.0% required\n"
                   "  - 204 orphan concept(s) with no cross-links\n");
  EXPECT_EQ(r.status, 1);
  // coverage checks the share alone and says so in one line, without lint's list of conditions.
  r = b.Run("quarn-viz", "coverage", {"-min", "80"});
  EXPECT_EQ(r.err, "coverage gate failed: 79.9% enriched < 80.0% required\n");
  EXPECT_EQ(r.status, 1);
  // The minimum may be written with an exponent: 8e1 is 80. The closing brace shows that the JSON
  // was written out before the program failed.
  r = b.Run("quarn-viz", "coverage", {"-json", "-min=8e1"});
  EXPECT_TRUE(r.out.ends_with("}\n")) << r.out;
  EXPECT_EQ(r.err, "coverage gate failed: 79.9% enriched < 80.0% required\n");
  EXPECT_EQ(r.status, 1);
  // No share lies below zero, so these minimums pass whatever the bundle holds.
  for (const std::string min : {"0", "-10"}) {
    EXPECT_EQ(b.Run("quarn-viz", "coverage", {"-min", min}).status, 0) << min;
    EXPECT_EQ(b.Run("quarn-lint", "lint", {"-min", min}).status, 0) << min;
  }
}

TEST(ScanFailureTest, MissingBundleIsFatal) {
  TempDir dir;
  for (const auto& [program, command] : kCommands) {
    // Calls the free Run, because a Bundle would create the directory that has to be missing. Even
    // with -json, nothing may reach standard output.
    const RunResult r =
        testing::Run(program, {command, "-bundle", "nope", "-json"}, RunOptions{dir.path(), {}, {}});
    EXPECT_EQ(r.out, "") << program;
    EXPECT_EQ(StripStamp(r.err), "Failed to scan bundle: lstat nope: no such file or directory\n")
        << program;
    EXPECT_EQ(r.status, 1) << program;
  }
}

// A bundle path that is itself a link is not followed, so the report is that of an empty bundle.
// With a trailing slash the path names the directory behind the link, and the report is that of
// clean.
TEST(ScanFailureTest, LinkedBundleIsNotDescended) {
  Bundle b("clean");
  fs::create_directory_symlink("clean", b.root() + "/link");
  const RunResult r = testing::Run("quarn-lint", {"lint", "-bundle", "link"}, RunOptions{b.root(), {}, {}});
  ExpectGolden(r.out, "lint/expected/empty.txt");
  EXPECT_EQ(r.status, 0);
  const RunResult slash =
      testing::Run("quarn-lint", {"lint", "-bundle", "link/"}, RunOptions{b.root(), {}, {}});
  ExpectGolden(slash.out, "lint/expected/clean.txt");
}

// A bundle as quarn-csv writes it, linted before and after a person enriched
// one of its concepts.
TEST(ProducedBundleTest, LintBeforeAndAfterEnrichment) {
  TempDir dir;
  WriteText(dir.Sub("src/orders.csv"), "id,name,price\n1,Widget,2.5\n2,Gadget,3\n");
  WriteText(dir.Sub("src/sales/customers.csv"), "id,city\n1,Paris\n");
  // All programs share this working directory and get relative paths, so the temporary directory's
  // name stays out of their arguments.
  const RunOptions in_dir{dir.path(), {}, {}};
  const RunResult produced =
      testing::Run("quarn-csv", {"produce", "-dir", "src", "-out", "bundle"}, in_dir);
  ASSERT_EQ(produced.status, 0) << produced.err;

  RunResult r = testing::Run("quarn-lint", {"lint", "-bundle", "bundle"}, in_dir);
  ExpectGolden(r.out, "lint/expected/produced.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  const std::string path = dir.Sub("bundle/tables/orders.md");
  std::string doc = ReadText(path);
  // Replaces the first match only. A failed ASSERT leaves just this lambda: doc stays as it was
  // and the test goes on, already marked as failed.
  const auto replace = [&doc](const std::string& from, const std::string& to) {
    const size_t at = doc.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    doc.replace(at, from.size(), to);
  };
  replace("description: CSV file orders\n", "description: Orders placed by customers\n");
  replace("| Name | Type |\n| --- | --- |\n| id | integer |\n",
          "| Name | Type | Description |\n| --- | --- | --- |\n| id | integer | Order number |\n");
  // The target is relative to tables/orders.md, so it means tables/sales/customers.md. This one
  // link is enough for both concepts to pass the orphan check of -strict below.
  doc += "\nBought by [customers](sales/customers.md).\n";
  WriteText(path, doc);

  // One of two concepts is now enriched, which is 50.0%: it just meets this minimum of 50 and
  // misses the 60 asked of coverage below.
  r = testing::Run("quarn-lint", {"lint", "-bundle", "bundle", "-min", "50", "-strict"}, in_dir);
  ExpectGolden(r.out, "lint/expected/enriched.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  r = testing::Run("quarn-viz", {"coverage", "-bundle", "bundle", "-min", "60", "-json"}, in_dir);
  ExpectGolden(r.out, "lint/expected/enriched.json");
  EXPECT_EQ(r.err, "coverage gate failed: 50.0% enriched < 60.0% required\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace quarn::testing
