#include "quarn/change_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarn {
namespace {

constexpr char kEntry[] = "* **Update**: tables/orders.md";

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

TEST(AddLogEntryTest, KindAndMessageAreVerbatim) {
  EXPECT_EQ(AddLogEntry("", "d", "K*nd", "a [b](c) **x**"),
            "# Change Log\n\n## d\n\n* **K*nd**: a [b](c) **x**\n");
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quarn_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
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
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadLog(), "# Change Log\n\n## 2026-03-01\n\n* **Creation**: a.md\n");
}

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
