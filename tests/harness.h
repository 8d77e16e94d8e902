// Runs the built programs for the end-to-end tests and gives their output.
#ifndef QUARN_TESTS_HARNESS_H_
#define QUARN_TESTS_HARNESS_H_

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

}  // namespace quarn::testing

#endif  // QUARN_TESTS_HARNESS_H_
