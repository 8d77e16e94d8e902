// The end-to-end test harness: runs the built programs, reads the trees they
// write, masks what changes from run to run, and compares outputs with the
// expected files under tests/.
//
// Set QUARN_UPDATE_GOLDEN=1 to rewrite the expected files from the run
// instead; ExpectGolden and ExpectTree then write first and compare after.
#ifndef QUARN_TESTS_HARNESS_H_
#define QUARN_TESTS_HARNESS_H_

#include <functional>
#include <map>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace quarn::testing {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

struct RunOptions {
  std::string cwd;                                        // empty: inherit
  std::vector<std::pair<std::string, std::string>> env;   // added or replaced
  std::vector<std::string> unset_env;
};

// Runs build/bin/<program> with args.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// The fatal line without its "YYYY/MM/DD HH:MM:SS " prefix; fails the
// current test when the prefix is missing.
std::string StripStamp(const std::string& line);

// Contents of a file under tests/ (path relative to it); fails the test when
// the file is missing.
std::string Golden(const std::string& rel_path);

// A fresh empty directory, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Sub(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

// Every occurrence of from in text replaced by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Files by "/"-separated path relative to the tree's root.
using Tree = std::map<std::string, std::string>;

// Every regular file below dir; empty when dir does not exist.
Tree ReadTree(const std::string& dir);

// The tree with every file's text passed through mask.
Tree MapTree(Tree tree, const std::function<std::string(std::string)>& mask);

// What the expected files hold in place of the run's timestamp (the
// frontmatter's timestamp value) and of the run's date (log.md's headings).
inline constexpr char kRunPlaceholder[] = "<run>";

// text with the run's timestamp and date replaced by kRunPlaceholder.
std::string MaskRunStamps(std::string text);

// True when QUARN_UPDATE_GOLDEN asks for the expected files to be rewritten.
bool UpdatingGoldens();

// Compares got with the expected file tests/<rel_path>; failures name the
// file and the caller's line.
void ExpectGolden(const std::string& got, const std::string& rel_path,
                  std::source_location where = std::source_location::current());

// Compares got with the expected tree tests/<rel_dir>, reporting each
// missing, extra and differing file.
void ExpectTree(const Tree& got, const std::string& rel_dir,
                std::source_location where = std::source_location::current());

// The JSON data island of a page that quarn-viz rendered; fails the test
// when the page has none.
std::string PageDataIsland(const std::string& html);

}  // namespace quarn::testing

#endif  // QUARN_TESTS_HARNESS_H_
