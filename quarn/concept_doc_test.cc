/*
 * Checks the reader and writer of concept documents against exact texts, so a change of layout,
 * quoting or error wording shows as a failed comparison. Headers go out through the render and
 * write calls and come back through the parse and read calls, and the member-wise == of the
 * structs decides whether anything was lost. Hand-written headers cover input that the writer
 * would not produce. Tables then cover trust tier, staleness and effective timestamp, which need
 * only a Frontmatter.
 */
#include "quarn/concept_doc.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "quarn/fileio.h"

namespace quarn {
namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the template must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/quarn-doc-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets all twenty header fields and must stay in step with kFullText. Some entries are partly
// empty: {"ci", ""} renders as by alone, because an empty at is left out.
Frontmatter FullFrontmatter() {
  Frontmatter fm;
  fm.type = "CSV File";
  fm.title = "Orders";
  fm.description = "All orders.\nOne row per order.\n";
  fm.resource = "data/orders.csv";
  fm.tags = {"csv", "table"};
  fm.generated = GeneratedInfo{"bot", "2024-05-01T10:00:00Z"};
  fm.verified = {{"human:alice", "2024-05-02"}, {"ci", ""}};
  // The second source is empty throughout and still renders one line, resource: "", since that key
  // is written even when empty; the zero usage_count is dropped.
  fm.sources = {{"s1", "db://x", "X", "me", 12, "2024-01-01"}, {"", "", "", "", 0, ""}};
  fm.usage_window = UsageWindow{"2024-01-01", ""};
  fm.status = "draft";
  fm.stale_after = "2025-01-01";
  fm.runtime = "python";
  fm.parameters = {{"limit", "int", true}, {"q", "", false}};
  fm.computation = "select 1";
  fm.executor = ExecutorInfo{"runner", {"r1", "r2"}};
  fm.attester = AttesterInfo{};
  fm.timestamp = "2024-05-01T10:00:00+02:00";
  fm.content_hash = std::string(64, 'a');
  fm.enriched_against = "v1";
  fm.quarn_version = "0.1";
  return fm;
}

// Strings that YAML would otherwise read as a date or a number, such as 2024-05-02 and 0.1, stand
// in double quotes, while plain words do not. The multi-line description uses the | block form.
constexpr std::string_view kFullText =
    "---\n"
    "type: CSV File\n"
    "title: Orders\n"
    "description: |\n"
    "    All orders.\n"
    "    One row per order.\n"
    "resource: data/orders.csv\n"
    "tags:\n"
    "    - csv\n"
    "    - table\n"
    "generated:\n"
    "    by: bot\n"
    "    at: \"2024-05-01T10:00:00Z\"\n"
    "verified:\n"
    "    - by: human:alice\n"
    "      at: \"2024-05-02\"\n"
    "    - by: ci\n"
    "sources:\n"
    "    - id: s1\n"
    "      resource: db://x\n"
    "      title: X\n"
    "      author: me\n"
    "      usage_count: 12\n"
    "      last_modified: \"2024-01-01\"\n"
    "    - resource: \"\"\n"
    "usage_window:\n"
    "    from: \"2024-01-01\"\n"
    "status: draft\n"
    "stale_after: \"2025-01-01\"\n"
    "runtime: python\n"
    "parameters:\n"
    "    - name: limit\n"
    "      type: int\n"
    "      required: true\n"
    "    - name: q\n"
    "      type: \"\"\n"
    "computation: select 1\n"
    "executor:\n"
    "    resource: runner\n"
    "    receipt:\n"
    "        - r1\n"
    "        - r2\n"
    "attester: {}\n"
    "timestamp: \"2024-05-01T10:00:00+02:00\"\n"
    "content_hash: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
    "enriched_against: v1\n"
    "quarn_version: \"0.1\"\n"
    "---\n"
    "# Body\n\n---\nrule above\n";

TEST(ConceptDoc, RendersWholeDocumentAndReadsItBack) {
  ConceptDoc doc{FullFrontmatter(), "# Body\n\n---\nrule above\n"};
  Result<std::string> text = RenderConceptDoc(doc);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, kFullText);
  Result<ConceptDoc> back = ParseConceptDoc(*text);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, doc);
}

TEST(ConceptDoc, EmptyFrontmatter) {
  ConceptDoc doc{{}, "body"};
  EXPECT_EQ(*RenderConceptDoc(doc), "---\n{}\n---\nbody");
  Result<ConceptDoc> back = ParseConceptDoc("---\n{}\n---\nbody");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, doc);
  back = ParseConceptDoc("---\n---\n");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, ConceptDoc{});
  // A present record with empty fields still counts as content: by is written and at is omitted,
  // so the header is not {}.
  Frontmatter only_generated;
  only_generated.generated = GeneratedInfo{};
  EXPECT_EQ(*EncodeFrontmatter(only_generated), "generated:\n    by: \"\"\n");
}

TEST(ConceptDoc, Boundaries) {
  struct Case {
    std::string text;
    bool ok;
    std::string title;
    std::string body;
  };
  // With an LF opening, a closing --- followed by CRLF is not accepted, so the mixed case fails
  // although the all-CRLF one passes. Text before the first boundary is dropped, and CRLF in the
  // body is kept.
  const Case cases[] = {
      {"---\ntitle: A\n---\nbody\n", true, "A", "body\n"},
      {"preamble\n---\ntitle: A\n---\nbody", true, "A", "body"},
      {"---\r\ntitle: A\r\n---\r\nline\r\n", true, "A", "line\r\n"},
      {"---\ntitle: A\n---\nx\n---\ny\n", true, "A", "x\n---\ny\n"},
      {"---\ntitle: A\r\n---\r\nbody", false, "", ""},
      {"---\ntitle: A\n", false, "", ""},
      {"no boundaries", false, "", ""},
      // A value ending in three hyphens closes the header early.
      {"---\ntitle: Ends---\nmore: x\n---\nbody", true, "Ends", "more: x\n---\nbody"},
  };
  for (const Case& c : cases) {
    Result<ConceptDoc> r = ParseConceptDoc(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(r.error().message, "invalid QUARN concept file format: missing frontmatter boundaries");
      continue;
    }
    EXPECT_EQ(r->frontmatter.title, c.title) << c.text;
    EXPECT_EQ(r->body, c.body) << c.text;
  }
}

TEST(ConceptDoc, ScalarsKeepTheirLiteralText) {
  // String fields take a plain scalar's source spelling: 0.10 keeps its last zero. Null gives an
  // empty string instead, and !!binary is decoded from base64, so aGk= becomes hi. The unknown key
  // is skipped without an error.
  Result<ConceptDoc> r = ParseConceptDoc(
      "---\ntype: 42\ntitle: 0.10\ndescription: true\nresource: 2024-05-01\nstatus: ~\n"
      "unknown: {deep: [1]}\ntags: [1, yes, null]\nquarn_version: !!binary aGk=\n---\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  const Frontmatter& fm = r->frontmatter;
  EXPECT_EQ(fm.type, "42");
  EXPECT_EQ(fm.title, "0.10");
  EXPECT_EQ(fm.description, "true");
  EXPECT_EQ(fm.resource, "2024-05-01");
  EXPECT_EQ(fm.status, "");
  EXPECT_EQ(fm.tags, (std::vector<std::string>{"1", "yes", ""}));
  EXPECT_EQ(fm.quarn_version, "hi");
}

TEST(ConceptDoc, VerifiedRule) {
  struct Case {
    std::string yaml;
    std::vector<VerifiedEntry> want;
  };
  // A scalar or null under verified gives an empty list, not an error, and a single mapping counts
  // as a list of one. Inside a list the rule is stricter: the [x] item below is an error.
  const Case cases[] = {
      {"verified: true\n", {}},
      {"verified: some text\n", {}},
      {"verified: ~\n", {}},
      {"verified:\n", {}},
      {"verified:\n    by: human:bob\n", {{"human:bob", ""}}},
      {"verified:\n    - by: a\n      at: 1\n    - by: b\n", {{"a", "1"}, {"b", ""}}},
  };
  for (const Case& c : cases) {
    Result<ConceptDoc> r = ParseConceptDoc("---\n" + c.yaml + "---\n");
    ASSERT_TRUE(r.has_value()) << c.yaml << r.error().message;
    EXPECT_EQ(r->frontmatter.verified, c.want) << c.yaml;
  }
  Result<ConceptDoc> bad = ParseConceptDoc("---\nverified:\n    - [x]\n---\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!seq into quarn.VerifiedEntry");
}

TEST(ConceptDoc, ShapeAndTypeErrors) {
  struct Case {
    std::string yaml;
    std::string error;
  };
  // Type errors are gathered: the third case reports both lines in one message.
  // 9223372036854775808 is one above the largest int64_t, and the message cuts its text to seven
  // characters and dots. A quoted "12" is a string and is not converted. Malformed YAML, as in the
  // last case, is reported without the unmarshal prefix.
  const Case cases[] = {
      {"title: {a: 1}\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into string"},
      {"tags: csv\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `csv` into []string"},
      {"title: [a]\ngenerated: x\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string\n"
       "  line 2: cannot unmarshal !!str `x` into quarn.GeneratedInfo"},
      {"sources:\n    - usage_count: 1.5\n",
       "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!float `1.5` into int64"},
      {"sources:\n    - usage_count: 9223372036854775808\n",
       "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!int `9223372...` into int64"},
      {"sources:\n    - usage_count: \"12\"\n",
       "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!str `12` into int64"},
      {"parameters:\n    - required: maybe\n",
       "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!str `maybe` into bool"},
      {"- a\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into quarn.Frontmatter"},
      {"title: a\ntitle: b\n", "yaml: unmarshal errors:\n  line 2: mapping key \"title\" already defined at line 1"},
      {"title: [\n", "yaml: line 1: did not find expected node content"},
  };
  for (const Case& c : cases) {
    Result<ConceptDoc> r = ParseConceptDoc("---\n" + c.yaml + "---\nbody");
    ASSERT_FALSE(r.has_value()) << c.yaml;
    EXPECT_EQ(r.error().message, c.error) << c.yaml;
  }
}

TEST(ConceptDoc, NumbersAndBooleans) {
  Result<ConceptDoc> r = ParseConceptDoc(
      "---\nsources:\n    - usage_count: 0x10\n    - usage_count: -1_000\n    - usage_count: ~\n"
      "parameters:\n    - required: yes\n    - required: false\n    - required: TRUE\n---\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_EQ(r->frontmatter.sources.size(), 3u);
  EXPECT_EQ(r->frontmatter.sources[0].usage_count, 16);
  EXPECT_EQ(r->frontmatter.sources[1].usage_count, -1000);
  EXPECT_EQ(r->frontmatter.sources[2].usage_count, 0);
  ASSERT_EQ(r->frontmatter.parameters.size(), 3u);
  EXPECT_TRUE(r->frontmatter.parameters[0].required);
  EXPECT_FALSE(r->frontmatter.parameters[1].required);
  EXPECT_TRUE(r->frontmatter.parameters[2].required);
}

TEST(ConceptDoc, OptionalRecords) {
  // A null, written as ~ or as nothing after the colon, leaves the optional empty, while {} fills
  // it with a default record. Writing back then emits attester alone.
  Result<ConceptDoc> r = ParseConceptDoc("---\ngenerated: ~\nattester: {}\nusage_window:\n---\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_FALSE(r->frontmatter.generated.has_value());
  EXPECT_FALSE(r->frontmatter.usage_window.has_value());
  ASSERT_TRUE(r->frontmatter.attester.has_value());
  EXPECT_EQ(*EncodeFrontmatter(r->frontmatter), "attester: {}\n");
}

TEST(ConceptDoc, RoundTripsAwkwardTexts) {
  Frontmatter fm;
  fm.title = "--- starts";
  fm.description = "line one\r\nline two\r\n";
  // The explicit length of 5 keeps the NUL byte; without it the string would stop after \xff,
  // which is itself not valid UTF-8.
  fm.resource = std::string("\xff\x00raw", 5);
  fm.status = "yes";
  fm.tags = {"", " padded ", "a: b", "multi\nline\n\n"};
  ConceptDoc doc{fm, ""};
  Result<std::string> text = RenderConceptDoc(doc);
  ASSERT_TRUE(text.has_value());
  Result<ConceptDoc> back = ParseConceptDoc(*text);
  ASSERT_TRUE(back.has_value()) << back.error().message << "\n" << *text;
  EXPECT_EQ(*back, doc);
}

// The reader takes any "---" + LF for a boundary, so a hand-written header
// line ending in three hyphens cuts the header short.
TEST(ConceptDoc, TrailingHyphensInAHandWrittenHeaderCutIt) {
  Result<ConceptDoc> back = ParseConceptDoc("---\ntitle: ends with ---\nstatus: draft\n---\nbody");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->frontmatter.title, "ends with");
  EXPECT_EQ(back->frontmatter.status, "");
  EXPECT_EQ(back->body, "status: draft\n---\nbody");
}

// What the writer writes never holds a line ending in "---" before the
// closing boundary, so every value comes back whole, and so does the body.
TEST(ConceptDoc, ValuesEndingInThreeHyphensReadBackWhole) {
  const std::string kValues[] = {
      "Orders ---", "a------", "---", "- ---", "x ---", "Pet---", "line one\n---\nline three",
      "ends ---\n", "two\nlines ---", "a---\n\n", "---\n---\n", "tab\t---", "cr ---\r\n---",
  };
  TempDir dir;
  std::string path = JoinPath(dir.path(), "doc.md");
  for (const std::string& value : kValues) {
    // The value goes into top-level, list and nested positions, which differ in indentation. The
    // "after" in tags and content_hash follows it, so a header cut short would show as lost
    // fields.
    ConceptDoc doc;
    doc.frontmatter.type = value;
    doc.frontmatter.title = value;
    doc.frontmatter.description = value;
    doc.frontmatter.tags = {value, "after"};
    doc.frontmatter.generated = GeneratedInfo{value, value};
    doc.frontmatter.verified = {{value, value}};
    doc.frontmatter.sources = {{value, value, value, value, 1, value}};
    doc.frontmatter.parameters = {{value, value, true}};
    doc.frontmatter.executor = ExecutorInfo{value, {value}};
    doc.frontmatter.content_hash = "after";
    doc.body = "# Body\n---\n";
    ASSERT_TRUE(WriteConceptDoc(path, doc).has_value());
    std::string written = *ReadFile(path);
    // Searching from offset 4 skips the opening boundary, so the first hit must be the closing
    // one. That one is located through the body's first line, because a bare rfind would find the
    // --- line inside the body.
    EXPECT_EQ(written.find("---\n", 4), written.rfind("---\n# Body")) << written;
    Result<ConceptDoc> back = ReadConceptDoc(path);
    ASSERT_TRUE(back.has_value()) << back.error().message << "\n" << written;
    EXPECT_EQ(*back, doc) << written;
  }
}

TEST(ConceptDoc, WriteAndReadFiles) {
  TempDir dir;
  std::string path = JoinPath(dir.path(), "a.md");
  ConceptDoc doc{FullFrontmatter(), "# Body\n\n---\nrule above\n"};
  ASSERT_TRUE(WriteConceptDoc(path, doc).has_value());
  EXPECT_EQ(*ReadFile(path), kFullText);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The second write must leave the mode at 0600 although it replaces the file whole. The 0777
  // mask below drops the file-type bits that st_mode also carries.
  chmod(path.c_str(), 0600);
  doc.body = "changed\n";
  ASSERT_TRUE(WriteConceptDoc(path, doc).has_value());
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Result<ConceptDoc> back = ReadConceptDoc(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, doc);
  Result<ConceptDoc> missing = ReadConceptDoc(JoinPath(dir.path(), "none.md"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(IsNotExist(missing.error()));
  EXPECT_FALSE(WriteConceptDoc(JoinPath(dir.path(), "no/dir.md"), doc).has_value());
}

TEST(TrustTier, Table) {
  struct Case {
    std::vector<VerifiedEntry> verified;
    std::string tier;
  };
  // One entry whose by starts with human: is enough for the top tier, even after a machine entry.
  // The match includes the colon and is case-sensitive, so human alone and Human:x stay
  // machine-confirmed.
  const Case cases[] = {
      {{}, "unverified"},
      {{{"human", ""}}, "machine-confirmed"},
      {{{"ci-bot", ""}}, "machine-confirmed"},
      {{{"ci-bot", ""}, {"human:alice", ""}}, "human-reviewed"},
      {{{"human:", ""}}, "human-reviewed"},
      {{{"Human:x", ""}}, "machine-confirmed"},
  };
  for (const Case& c : cases) {
    Frontmatter fm;
    fm.verified = c.verified;
    EXPECT_EQ(GetTrustTier(fm), c.tier);
  }
}

// TZ belongs to the whole process, so the test restores it at the end. The checks use EXPECT,
// which continues after a failure, so the restoring code is still reached.
TEST(IsStale, Table) {
  const char* old_tz = getenv("TZ");
  // Copied at once, since setenv may invalidate the pointer from getenv; later old_tz is only
  // tested for null, to tell an unset TZ from an empty one.
  std::string saved_tz = old_tz ? old_tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 15;
  t.tm_hour = 23;
  // timegm reads the fields as UTC whatever TZ says, giving 2024-03-15 23:00 UTC for both halves
  // of the test.
  std::time_t now = timegm(&t);
  // The stale_after day itself is already stale. Dates that do not exist, such as 2023-02-29, and
  // forms other than YYYY-MM-DD, such as 2024-3-15 or one with a time, give false.
  const std::pair<std::string, bool> cases[] = {
      {"", false},           {"2024-03-15", true},  {"2024-03-14", true},  {"2024-03-16", false},
      {"2024-13-01", false}, {"2024-02-30", false}, {"2024-3-15", false},  {"2023-02-29", false},
      {"2024-02-29", true},  {"garbage", false},    {"2024-03-15T00:00:00Z", false},
  };
  for (const auto& [date, stale] : cases) {
    Frontmatter fm;
    fm.stale_after = date;
    EXPECT_EQ(IsStale(fm, now), stale) << date;
  }
  // The date is taken in the local zone: 23:00 UTC is already the 16th in Tokyo.
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  Frontmatter fm;
  // Nine hours ahead of UTC, now is 08:00 on the 16th, so a date that was not stale in the table
  // is stale here.
  fm.stale_after = "2024-03-16";
  EXPECT_TRUE(IsStale(fm, now));
  if (old_tz) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(EffectiveTimestamp, Table) {
  Frontmatter fm;
  EXPECT_EQ(GetEffectiveTimestamp(fm), "");
  fm.timestamp = "T";
  EXPECT_EQ(GetEffectiveTimestamp(fm), "T");
  // A generated record with an empty at does not hide timestamp; only a non-empty at takes over,
  // as the last step shows.
  fm.generated = GeneratedInfo{"bot", ""};
  EXPECT_EQ(GetEffectiveTimestamp(fm), "T");
  fm.generated->at = "G";
  EXPECT_EQ(GetEffectiveTimestamp(fm), "G");
}

}  // namespace
}  // namespace quarn
