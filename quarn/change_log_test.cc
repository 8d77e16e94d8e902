/*
 * Checks the day log at three levels: the text function against literal results, the file append
 * in a temporary directory, and the in-memory run log against a reference. That reference,
 * OneByOne, feeds AddLogEntry its own output once per entry, so the run log tests lean on the
 * literal table for what is correct. RunLogOver drives each run log in order: create, add entries,
 * take the text, write, then compare the file with the text.
 */
#include "quarn/change_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quarn {
namespace {

constexpr char kEntry[] = "* **Update**: tables/orders.md";

// Every case adds the same entry, so only the old content decides where it lands. The scan stops
// at the first line that starts with "## " once trimmed: today's heading takes the entry beneath
// it, another day gets a new block above it, and with no such line the block goes at the end.
// After "# Change Log" without a final LF, the LF put before the block only ends the title, hence
// no blank line there.
TEST(AddLogEntryTest, Table) {
  const struct { const char* name; const char* content; const char* want; } cases[] = {
      {"new file", "",
       "# Change Log\n\n## 2026-03-02\n\n* **Update**: tables/orders.md\n"},
      {"blank file", "  \n\n\t\r\n",
       "# Change Log\n\n## 2026-03-02\n\n* **Update**: tables/orders.md\n"},
      {"same day goes first",
       "# Change Log\n\n## 2026-03-02\n\n* **Creation**: a.md\n",
       "# Change Log\n\n## 2026-03-02\n\n* **Update**: tables/orders.md\n"
       "* **Creation**: a.md\n"},
      {"same day without blank line",
       "# Change Log\n## 2026-03-02\n* **Creation**: a.md",
       "# Change Log\n## 2026-03-02\n* **Update**: tables/orders.md\n* **Creation**: a.md\n"},
      {"same day heading at the end", "## 2026-03-02",
       "## 2026-03-02\n* **Update**: tables/orders.md\n"},
      {"new day on top",
       "# Change Log\n\n## 2026-03-01\n\n* **Creation**: a.md\n",
       "# Change Log\n\n## 2026-03-02\n\n* **Update**: tables/orders.md\n\n"
       "## 2026-03-01\n\n* **Creation**: a.md\n"},
      {"only the first day heading counts",
       "# Change Log\n\n## 2026-03-01\n\n* **Creation**: b.md\n\n"
       "## 2026-03-02\n\n* **Creation**: a.md\n",
       "# Change Log\n\n## 2026-03-02\n\n* **Update**: tables/orders.md\n\n"
       "## 2026-03-01\n\n* **Creation**: b.md\n\n## 2026-03-02\n\n* **Creation**: a.md\n"},
      {"title only, no final LF", "# Change Log",
       "# Change Log\n## 2026-03-02\n\n* **Update**: tables/orders.md\n"},
      {"deeper headings are not days", "# Change Log\n\n### 2026-03-02\n",
       "# Change Log\n\n### 2026-03-02\n\n## 2026-03-02\n\n* **Update**: tables/orders.md\n"},
      {"CR LF becomes LF",
       "# Change Log\r\n\r\n## 2026-03-02  \r\n\r\n* **Creation**: a.md\r\n",
       "# Change Log\n\n## 2026-03-02  \n\n* **Update**: tables/orders.md\n"
       "* **Creation**: a.md\n"},
      {"trailing blank lines reduced",
       "# Change Log\n\n## 2026-03-02\n\n* **Creation**: a.md\n\n\n\n",
       "# Change Log\n\n## 2026-03-02\n\n* **Update**: tables/orders.md\n"
       "* **Creation**: a.md\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddLogEntry(c.content, "2026-03-02", "Update", "tables/orders.md"), c.want)
        << c.name;
  }
}

// Markdown in the kind or message is not escaped, and the date is not checked: "d" simply becomes
// the heading "## d".
TEST(AddLogEntryTest, KindAndMessageAreVerbatim) {
  EXPECT_EQ(AddLogEntry("", "d", "K*nd", "a [b](c) **x**"),
            "# Change Log\n\n## d\n\n* **K*nd**: a [b](c) **x**\n");
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/quarn_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Reads in binary so that CR bytes stay visible to the comparison. A missing file gives an empty
  // string, the same as an empty log.
  std::string ReadLog() {
    std::ifstream in(dir_ + "/log.md", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

TEST_F(LogFileTest, CreatesThenPrependsEntries) {
  ASSERT_TRUE(AppendLogEntry(dir_, "2026-03-01", "Creation", "a.md").has_value());
  ASSERT_TRUE(AppendLogEntry(dir_, "2026-03-02", "Creation", "b.md").has_value());
  ASSERT_TRUE(AppendLogEntry(dir_, "2026-03-02", "Update", "a.md").has_value());
  EXPECT_EQ(ReadLog(),
            "# Change Log\n\n## 2026-03-02\n\n* **Update**: a.md\n* **Creation**: b.md\n\n"
            "## 2026-03-01\n\n* **Creation**: a.md\n");
}

TEST_F(LogFileTest, KeepsPermissionsOfExistingLog) {
  std::ofstream(dir_ + "/log.md") << "# Change Log\n";
  ASSERT_EQ(chmod((dir_ + "/log.md").c_str(), 0600), 0);
  ASSERT_TRUE(AppendLogEntry(dir_, "2026-03-01", "Creation", "a.md").has_value());
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/log.md").c_str(), &st), 0);
  // The log is replaced through a rename, so the old mode has to be carried over to the new file.
  // The mask drops the file type bits of st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadLog(), "# Change Log\n\n## 2026-03-01\n\n* **Creation**: a.md\n");
}

// A directory in the log's place makes the read fail for a reason other than a missing file, the
// one failure that counts as an empty log. The append has to stop there, before its write.
TEST_F(LogFileTest, ReadErrorWritesNothing) {
  std::filesystem::create_directory(dir_ + "/log.md");
  auto st = AppendLogEntry(dir_, "2026-03-01", "Creation", "a.md");
  ASSERT_FALSE(st.has_value());
  EXPECT_NE(st.error().message.find("log.md"), std::string::npos) << st.error().message;
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/log.md"));
}

TEST_F(LogFileTest, MissingDirectoryIsAnError) {
  EXPECT_FALSE(AppendLogEntry(dir_ + "/absent", "2026-03-01", "Creation", "a.md").has_value());
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// The text AddLogEntry gives when applied once per entry, in order.
std::string OneByOne(std::string text, std::string_view date,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  // The result is a new string, finished before it replaces the text it was made from. Each round
  // copies the whole log, so the cost grows with the square of the entry count.
  for (const auto& [kind, message] : entries) text = AddLogEntry(text, date, kind, message);
  return text;
}

std::vector<std::pair<std::string, std::string>> Entries(size_t n, std::string_view extra = "") {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < n; ++i) {
    out.emplace_back(i % 3 == 2 ? "Update" : "Creation",
                     "Established [t" + std::to_string(i) + std::string(extra) + "](/types/t" +
                         std::to_string(i) + ".md).");
  }
  return out;
}

class RunLogTest : public LogFileTest {
 protected:
  // Adds the entries to a RunLog over dir_/log.md holding old (none when
  // old is null) and returns the text it gives.
  std::string RunLogOver(const char* old, std::string_view date,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    // Tests call this repeatedly on one directory, so the log of the previous round must go, or a
    // null old would find it.
    std::filesystem::remove(dir_ + "/log.md");
    if (old) std::ofstream(dir_ + "/log.md", std::ios::binary) << old;
    RunLog log = NewRunLog(dir_, date);
    for (const auto& [kind, message] : entries) {
      EXPECT_TRUE(AddRunLogEntry(log, kind, message).has_value());
    }
    EXPECT_EQ(log.entries, entries.size());
    // Without carriage returns and with two or more entries, WriteRunLog writes separate pieces
    // instead of calling RunLogText, so the text and the file are built by different code and
    // compared below.
    const std::string text = RunLogText(log);
    EXPECT_TRUE(WriteRunLog(log).has_value());
    EXPECT_EQ(ReadLog(), text) << "the written log differs from its text";
    return text;
  }
};

TEST_F(RunLogTest, GivesTheTextOfAddingEachEntryInTurn) {
  const struct {
    const char* name;
    const char* old;  // null: no log.md
  } cases[] = {
      {"first run, no log", nullptr},
      {"blank old log", "  \n\n\t\r\n"},
      {"empty old log", ""},
      {"entries added to the same day", "# Change Log\n\n## 2026-03-02\n\n* **Creation**: a.md\n"},
      {"same day without a blank line", "# Change Log\n## 2026-03-02\n* **Creation**: a.md"},
      {"same day heading at the very end", "# Change Log\n\n## 2026-03-02"},
      {"same day heading and one LF", "## 2026-03-02\n"},
      {"a new day", "# Change Log\n\n## 2026-03-01\n\n* **Creation**: a.md\n"},
      {"only the first day counts",
       "# Change Log\n\n## 2026-03-01\n\n* **Creation**: b.md\n\n"
       "## 2026-03-02\n\n* **Creation**: a.md\n"},
      {"title only", "# Change Log"},
      {"no day heading, text after the title", "# Change Log\n\nnotes\n\n\n"},
      {"CR LF endings", "# Change Log\r\n\r\n## 2026-03-02  \r\n\r\n* **Creation**: a.md\r\n"},
      {"CR runs before LF", "# Change Log\r\r\r\n\r\r\n## 2026-03-01\r\r\n* x\r\r\r\r\n"},
      {"trailing blank lines", "# Change Log\n\n## 2026-03-02\n\n* **Creation**: a.md\n\n\n\n"},
  };
  for (const auto& c : cases) {
    // One entry returns the first text as it is, and two bring in the buffer of later entries.
    // With 100, the 99 later lines take 4866 bytes, which outgrows the buffer's first 4096.
    for (size_t n : {1, 2, 3, 7, 100}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " entries");
      const auto entries = Entries(n);
      EXPECT_EQ(RunLogOver(c.old, "2026-03-02", entries),
                OneByOne(c.old ? c.old : "", "2026-03-02", entries));
    }
  }
}

TEST_F(RunLogTest, EntriesWithLineBreaksAndCarriageReturns) {
  // Titles come from sources and are inserted verbatim; every AddLogEntry
  // turns each CR LF of the whole text into LF once, and the run log must
  // give the same bytes.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"Creation", "Established [a\r](/a.md)."},
      {"Creation", "Established [b\r\r\r\nc](/b.md).\r"},
      {"Update", "Structure changed for [## 2026-03-02](/c.md)."},
      {"Creation", "Established [\n\nd\n](/d.md).\n\n"},
      {"Creation", "Established [e](/e.md).\r\r"},
  };
  const char* const olds[] = {nullptr, "# Change Log\r\r\n\r\n## 2026-03-01\r\n* x\n",
                              "## 2026-03-02\r\r\n"};
  for (const char* old : olds) {
    // Every prefix is tried because an entry loses one CR before an LF for each entry added after
    // it. The second entry's run of three CRs is down to two with three entries and gone with
    // five.
    for (size_t n = 1; n <= entries.size(); ++n) {
      SCOPED_TRACE(std::string(old ? old : "(none)") + ", " + std::to_string(n) + " entries");
      const std::vector<std::pair<std::string, std::string>> some(entries.begin(),
                                                                   entries.begin() + n);
      EXPECT_EQ(RunLogOver(old, "2026-03-02", some), OneByOne(old ? old : "", "2026-03-02", some));
    }
  }
}

// The 19999 later lines take 1884360 bytes, so the buffer doubles nine times, from 4096 to
// 2097152, and each move must keep the lines at its end. The expected text is built directly
// because OneByOne would copy the growing log 20000 times.
TEST_F(RunLogTest, ManyEntriesGrowTheBuffer) {
  const auto entries = Entries(20000, std::string(40, 'x'));
  const char old[] = "# Change Log\n\n## 2026-03-01\n\n* **Creation**: a.md\n";
  EXPECT_EQ(RunLogOver(old, "2026-03-02", entries),
            [&] {
              // Built the way a day's entries read: newest first under one heading.
              std::string want = "# Change Log\n\n## 2026-03-02\n\n";
              for (size_t i = entries.size(); i-- > 0;) {
                want += "* **" + entries[i].first + "**: " + entries[i].second + "\n";
              }
              return want + "\n## 2026-03-01\n\n* **Creation**: a.md\n";
            }());
}

// With no entries the write returns before it touches the path, so the directory there does no
// harm. The failed add leaves the count at zero, which means the next add would try the read
// again.
TEST_F(RunLogTest, NothingIsReadOrWrittenWithoutEntries) {
  std::filesystem::create_directory(dir_ + "/log.md");  // unreadable as a file
  RunLog log = NewRunLog(dir_, "2026-03-02");
  EXPECT_TRUE(WriteRunLog(log).has_value());
  auto added = AddRunLogEntry(log, "Creation", "a");
  ASSERT_FALSE(added.has_value());
  EXPECT_NE(added.error().message.find("log.md"), std::string::npos) << added.error().message;
  EXPECT_EQ(log.entries, 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/log.md"));
}

TEST_F(RunLogTest, TheOldLogIsReadOnceWithTheFirstEntry) {
  std::ofstream(dir_ + "/log.md") << "# Change Log\n\n## 2026-03-01\n\n* **Creation**: a.md\n";
  RunLog log = NewRunLog(dir_, "2026-03-02");
  ASSERT_TRUE(AddRunLogEntry(log, "Creation", "b").has_value());
  // A change to the file after the first entry does not count.
  std::ofstream(dir_ + "/log.md") << "replaced\n";
  ASSERT_TRUE(AddRunLogEntry(log, "Update", "c").has_value());
  // The file is rebuilt from memory alone, so the text put there in between is overwritten.
  ASSERT_TRUE(WriteRunLog(log).has_value());
  EXPECT_EQ(ReadLog(),
            "# Change Log\n\n## 2026-03-02\n\n* **Update**: c\n* **Creation**: b\n\n"
            "## 2026-03-01\n\n* **Creation**: a.md\n");
}

}  // namespace
}  // namespace quarn
