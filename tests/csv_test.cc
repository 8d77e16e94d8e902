// quarn-csv produce and ingest, end to end: whole bundle files and whole
// outputs against expected texts, with only the run's stamps and the
// temporary source path masked.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "harness.h"
#include "quarn/concept_doc.h"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;

RunResult RunCsv(const std::vector<std::string>& args) { return Run("quarn-csv", args); }

// A fixture source tree copied into a fresh directory, with an output
// directory beside it.
struct Workspace {
  TempDir tmp;
  std::string src = tmp.Sub("src");
  std::string out = tmp.Sub("out");

  explicit Workspace(const std::string& fixture) {
    fs::copy(std::string(QUARN_TESTS_DIR) + "/csv/" + fixture, src, fs::copy_options::recursive);
  }

  RunResult Produce(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"produce", "-dir", src, "-out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCsv(args);
  }
  RunResult Ingest(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"ingest", "-dir", src, "-bundle", out};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCsv(args);
  }
};

// The run's stamps and the temporary directory masked.
std::string Mask(const std::string& text, const std::string& root) {
  return ReplaceAll(MaskRunStamps(text), root, "@TMP@");
}

Tree MaskedTree(const std::string& dir, const std::string& root) {
  return MapTree(ReadTree(dir), [&root](std::string text) { return Mask(text, root); });
}

std::string StampOf(const std::string& doc) {
  static const RE2 kLine(R"re((?m)^timestamp: "?([^"\n]*)"?$)re");
  std::string stamp;
  RE2::PartialMatch(doc, kLine, &stamp);
  return stamp;
}

TEST(CsvProduceTest, WholeBundleThenUnchangedRerun) {
  Workspace ws("shop/src");
  RunResult r = ws.Produce({"-profile", "-sample", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ExpectGolden(Mask(r.out, ws.tmp.path()), "csv/shop/produce.out");
  ExpectTree(MaskedTree(ws.out, ws.tmp.path()), "csv/shop/bundle");

  // One timestamp for the whole run.
  auto first = ReadTree(ws.out);
  const std::string stamp = StampOf(first["tables/orders.md"]);
  EXPECT_FALSE(stamp.empty());
  for (const auto& [path, text] : first) {
    if (path.starts_with("tables/")) {
      EXPECT_EQ(StampOf(text), stamp) << path;
    }
  }

  // The source is unchanged: no concept is touched, the log gains nothing,
  // index.md is rewritten with the same text.
  r = ws.Produce({"-profile", "-sample", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectGolden(Mask(r.out, ws.tmp.path()), "csv/shop/rerun.out");
  EXPECT_EQ(ReadTree(ws.out), first);
}

TEST(CsvProduceTest, StructuralChangeKeepsEnrichment) {
  Workspace ws("shop/src");
  ASSERT_EQ(ws.Produce().status, 0);
  // A person enriches orders.md; someone breaks notes.md's header.
  const std::string orders = ws.out + "/tables/orders.md";
  std::string doc = ReadText(orders);
  doc.replace(doc.find("description: CSV file orders"), 28, "description: Orders of the shop");
  doc.replace(doc.find("    - table\n"), 12, "    - table\n    - sales\n");
  doc += "\n## Notes\n\nReviewed by the finance team.\n";
  WriteText(orders, doc);
  WriteText(ws.out + "/tables/sub/notes.md", "---\ntitle: [broken\n---\nbody\n");
  // The data changes: a new column, and profiling is switched on.
  WriteText(ws.src + "/orders.csv", "id,customer,total,currency\n1,Ann,12.50,EUR\n");

  RunResult r = ws.Produce({"-profile"});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectGolden(Mask(r.out, ws.tmp.path()), "csv/shop/changed.out");
  ExpectTree(MaskedTree(ws.out, ws.tmp.path()), "csv/shop/bundle-changed");
}

// Metadata feeds fresh documents and index.md; an existing document with
// an unchanged structure is left alone.
TEST(CsvProduceTest, NewMetadataEntryReachesOnlyTheIndex) {
  Workspace ws("shop/src");
  ASSERT_EQ(ws.Produce().status, 0);
  const auto before = ReadTree(ws.out);
  WriteText(ws.src + "/.quarn-metadata.yaml",
            "orders.csv: Orders of the shop\nsub/notes.csv: Customer notes, one per line\n");
  RunResult r = ws.Produce();
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectGolden(Mask(r.out, ws.tmp.path()), "csv/shop/rerun.out");
  auto after = ReadTree(ws.out);
  EXPECT_EQ(after["tables/orders.md"], before.at("tables/orders.md"));
  EXPECT_EQ(after["log.md"], before.at("log.md"));
  std::string index = before.at("index.md");
  index.replace(index.find("(tables/orders.md) - CSV file"), 29,
                "(tables/orders.md) - Orders of the shop");
  EXPECT_EQ(after["index.md"], index);
}

// A description ending in three hyphens is written so that the header still
// ends at its closing boundary: it reads back whole, and a rerun leaves the
// document alone.
TEST(CsvProduceTest, DescriptionEndingInHyphensReadsBackWhole) {
  Workspace ws("shop/src");
  WriteText(ws.src + "/.quarn-metadata.yaml", "orders.csv: Orders ---\n");
  RunResult r = ws.Produce();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string orders = ws.out + "/tables/orders.md";
  EXPECT_NE(ReadText(orders).find("\ndescription: 'Orders ---'\n"), std::string::npos) << ReadText(orders);
  Result<ConceptDoc> doc = ReadConceptDoc(orders);
  ASSERT_TRUE(doc.has_value()) << doc.error().message;
  EXPECT_EQ(doc->frontmatter.description, "Orders ---");
  EXPECT_EQ(doc->frontmatter.resource, "file://" + ws.src + "/orders.csv");
  EXPECT_EQ(doc->frontmatter.content_hash.size(), 64u);
  EXPECT_TRUE(doc->body.starts_with("# Columns\n")) << doc->body;

  const auto first = ReadTree(ws.out);
  r = ws.Produce();
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectGolden(Mask(r.out, ws.tmp.path()), "csv/shop/rerun.out");
  EXPECT_EQ(ReadTree(ws.out), first);
}

TEST(CsvProduceTest, MalformedFileStopsTheRun) {
  Workspace ws("shop/src");
  // Parsing fails only after the rows that decide the types.
  std::string bad = "id,v\n";
  for (int i = 0; i < 1200; ++i) bad += std::to_string(i) + ",x\n";
  bad += "1201,\"open\n";
  WriteText(ws.src + "/orders.csv", bad);
  RunResult r = ws.Produce({"-profile"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Mask(r.out, ws.tmp.path()),
            "Produced concept doc: @TMP@/out/tables/HEADER.CSV.md\n"
            "Produced concept doc: @TMP@/out/tables/empty.md\n");
  EXPECT_EQ(StripStamp(r.err),
            "Failed to read CSV orders.csv: parse error on line 1202, column 12: "
            "extraneous or missing \" in quoted-field\n");
  auto files = ReadTree(ws.out);
  EXPECT_FALSE(files.contains("index.md"));
  EXPECT_FALSE(files.contains("tables/orders.md"));
  EXPECT_TRUE(files.contains("tables/empty.md"));
}

TEST(CsvProduceTest, FailuresAreFatal) {
  TempDir tmp;
  WriteText(tmp.Sub("empty/.keep"), "");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-dir", tmp.Sub("missing"), "-out", tmp.Sub("out")},
       "Directory traversal failed: lstat " + tmp.Sub("missing") + ": no such file or directory\n"},
      {{"-dir", tmp.Sub("empty"), "-out", tmp.Sub("none")},
       "Failed to write index.md: open " + tmp.Sub("none") + "/index.md: no such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"produce"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunCsv(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(StripStamp(r.err), c.err);
  }
}

// Files from 16 MiB on fold their columns on several threads and run
// alone; the figures must be those of the plain fold.
TEST(CsvProduceTest, LargeFilesGiveExactProfiles) {
  TempDir tmp;
  std::string big = "id,group,flag\n";
  const int rows = 1300000;
  for (int i = 1; i <= rows; ++i) {
    big += std::to_string(i) + ",g" + std::to_string(i % 5) + (i % 3 ? ",true\n" : ",\n");
  }
  ASSERT_GT(big.size(), size_t{16} << 20);
  WriteText(tmp.Sub("src/big.csv"), big);
  WriteText(tmp.Sub("src/small.csv"), "a\n1\n");
  RunResult r = RunCsv({"produce", "-dir", tmp.Sub("src"), "-out", tmp.Sub("out"), "-profile",
                        "-sample", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Mask(r.out, tmp.path()),
            "Produced concept doc: @TMP@/out/tables/big.md\n"
            "Produced concept doc: @TMP@/out/tables/small.md\n"
            "Produced index.md successfully.\n");
  const std::string doc = ReadText(tmp.Sub("out/tables/big.md"));
  const std::string body = doc.substr(doc.find("# Columns"));
  EXPECT_EQ(body,
            "# Columns\n\n| Name | Type |\n| --- | --- |\n"
            "| id | integer |\n| group | string |\n| flag | boolean |\n\n"
            "## Data Profile\n\n"
            "| Column | Non-Null | Null | Distinct | Min | Max | Semantic |\n"
            "| --- | --- | --- | --- | --- | --- | --- |\n"
            "| id | 1300000 | 0 | 1300000 | 1 | 1.3e+06 |  |\n"
            "| group | 1300000 | 0 | 5 | g0 | g4 |  |\n"
            "| flag | 866667 | 433333 | 1 | true | true | boolean |\n\n"
            "Values:\n- group \u2208 {g0, g1, g2, g3, g4}\n- flag \u2208 {true}\n\n"
            "## Sample\n\n| id | group | flag |\n| --- | --- | --- |\n| 1 | g1 | true |\n");
}

TEST(CsvIngestTest, ReportsDriftAndSyncsDescriptions) {
  Workspace ws("shop/src");
  ASSERT_EQ(ws.Produce().status, 0);
  // Drift: a file gone, a header changed, a description edited in the
  // bundle, and a note outside tables/ that is never read.
  fs::remove(ws.src + "/HEADER.CSV");
  fs::remove(ws.src + "/empty.csv");
  WriteText(ws.src + "/orders.csv", "customer, id ,total,placed,paid,email,extra\n");
  const std::string notes = ws.out + "/tables/sub/notes.md";
  std::string doc = ReadText(notes);
  doc.replace(doc.find("description: Customer notes, one per line"), 41,
              "description: \"  Notes \\\"as typed\\\"\\n \"");
  WriteText(notes, doc);
  WriteText(ws.out + "/notes.md", "no frontmatter here\n");

  const std::string meta = ws.src + "/.quarn-metadata.yaml";
  const std::string meta_before = ReadText(meta);
  RunResult r = ws.Ingest();
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectGolden(r.out, "csv/shop/ingest.out");
  EXPECT_EQ(ReadText(meta), meta_before);

  r = ws.Ingest({"-sync"});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectGolden(r.out, "csv/shop/ingest-sync.out");
  ExpectGolden(ReadText(meta), "csv/shop/synced-metadata.yaml");

  // Everything agrees now: only the closing line, nothing written.
  fs::remove(ws.out + "/tables/HEADER.CSV.md");
  fs::remove(ws.out + "/tables/empty.md");
  fs::remove(notes);  // a "|" in a column name is always header drift
  WriteText(ws.src + "/orders.csv", ReadText(std::string(QUARN_TESTS_DIR) + "/csv/shop/src/orders.csv"));
  const auto stamp = fs::last_write_time(meta);
  r = ws.Ingest({"-sync"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "QUARN bundle ingestion / description sync finished.\n");
  EXPECT_EQ(fs::last_write_time(meta), stamp);
}

TEST(CsvIngestTest, FailuresAreFatal) {
  Workspace ws("shop/src");
  ASSERT_EQ(ws.Produce().status, 0);
  RunResult r = RunCsv({"ingest", "-dir", ws.src, "-bundle", ws.tmp.Sub("nope")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StripStamp(r.err), "Bundle directory not found: " + ws.tmp.Sub("nope") + "\n");

  WriteText(ws.out + "/tables/broken.md", "no frontmatter\n");
  r = ws.Ingest({"-sync"});
  EXPECT_EQ(r.status, 1);
  // Walk order: tables/HEADER.CSV.md comes before tables/broken.md.
  EXPECT_EQ(r.out, "CSV 'HEADER.CSV.csv' does not exist in target directory.\n");
  EXPECT_TRUE(StripStamp(Mask(r.err, ws.tmp.path()))
                  .starts_with("Failed to read concept doc @TMP@/out/tables/broken.md: "))
      << r.err;
  EXPECT_EQ(ReadText(ws.src + "/.quarn-metadata.yaml"),
            ReadText(std::string(QUARN_TESTS_DIR) + "/csv/shop/src/.quarn-metadata.yaml"));
}

// A table of 2,000 columns: every column gets its row in the Columns and
// Data Profile tables, whatever its kind of values, and the sample keeps
// the short last record short.
TEST(CsvProduceTest, WideTableWholeBundle) {
  Workspace ws("wide/src");
  RunResult r = ws.Produce({"-profile", "-sample", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Mask(r.out, ws.tmp.path()),
            "Produced concept doc: @TMP@/out/tables/wide.md\nProduced index.md successfully.\n");
  ExpectTree(MaskedTree(ws.out, ws.tmp.path()), "csv/wide/bundle");
}

// Runs quarn-csv with its address space limited to limit bytes; standard
// output and error go to files under dir.
RunResult RunCsvLimited(const std::vector<std::string>& args, rlim_t limit, const TempDir& dir) {
  const std::string exe = std::string(QUARN_BIN_DIR) + "/quarn-csv";
  const std::string out = dir.Sub("limited.out"), err = dir.Sub("limited.err");
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit rl{limit, limit};
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || setrlimit(RLIMIT_AS, &rl) != 0) _exit(120);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(121);
  }
  RunResult result;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "cannot run " << exe;
    return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

// Exhausted memory ends the run with its fatal line and status 1, never an
// abort, and leaves the bundle on disk as it was.
TEST(CsvProduceTest, OutOfMemoryIsFatalAndKeepsTheBundle) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  TempDir tmp;
  const std::string src = tmp.Sub("src"), out = tmp.Sub("out");
  WriteText(src + "/a.csv", "id,name\n1,x\n2,y\n");
  const std::vector<std::string> args = {"produce", "-dir", src, "-out", out, "-profile"};
  ASSERT_EQ(RunCsv(args).status, 0);
  const auto before = ReadTree(out);
  constexpr rlim_t kLimit = rlim_t{96} << 20;

  // A small run fits in the limit.
  TempDir files;
  RunResult small = RunCsvLimited(args, kLimit, files);
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(ReadTree(out), before);

  // 400,000 columns need several times the limit.
  std::string wide;
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 400000; ++c) {
      if (c) wide += ',';
      if (row == 0) wide += 'c';
      wide += std::to_string(row == 0 ? c : c % 10 + row);
    }
    wide += '\n';
  }
  WriteText(src + "/wide.csv", wide);
  RunResult r = RunCsvLimited(args, kLimit, files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Mask(r.out, tmp.path()), "Unchanged, preserved: @TMP@/out/tables/a.md\n");
  EXPECT_EQ(StripStamp(r.err), "Failed to read CSV wide.csv: out of memory\n");
  EXPECT_EQ(ReadTree(out), before);
}

}  // namespace
}  // namespace quarn::testing
