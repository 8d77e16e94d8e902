/*
 * Runs the built programs as child processes, captures their output and compares it with expected
 * files below the tests directory. ExpectGolden and ExpectTree follow one path: in updating mode
 * they first write the new text, then in either mode they read the expected file and compare. Text
 * that changes between runs must go through StripStamp or MaskRunStamps beforehand, since the
 * comparison is byte for byte. Problems reported through ADD_FAILURE do not stop the test, so the
 * helper returns a fallback value and the caller carries on.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>
#include <re2/re2.h>

extern char** environ;

namespace quarn::testing {

namespace fs = std::filesystem;

namespace {

std::string TestsPath(const std::string& rel_path) { return std::string(QUARN_TESTS_DIR) + "/" + rel_path; }

// Writes an expected file through a temporary name, so that a test reading
// it meanwhile sees the old text or the new one; an unchanged file is left
// alone.
void WriteGolden(const std::string& path, const std::string& text) {
  if (fs::exists(path) && ReadText(path) == text) return;
  // A short name: the expected file's own may already be as long as names go.
  const std::string tmp = (fs::path(path).parent_path() / (".golden-" + std::to_string(getpid()))).string();
  // The temporary file lies in the target's directory because rename replaces a file in one step
  // only within a file system. The process id keeps test processes running side by side from
  // sharing the name.
  WriteText(tmp, text);
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) ADD_FAILURE() << "cannot write " << path << ": " << ec.message();
}

// The line holding byte at of text, cut to a readable length.
std::string LineAt(const std::string& text, size_t at) {
  // Reached when one text is a prefix of the other and the shorter one has run out.
  if (at >= text.size()) return "(end of text)";
  // Searching from at - 1 keeps a newline at position at with the line it ends. In "ab\ncd", 2
  // gives "ab" and 3 gives "cd". Position 0 is handled apart because 0 - 1 would wrap around.
  const size_t before = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
  const size_t begin = before == std::string::npos ? 0 : before + 1;
  const size_t end = std::min(text.find('\n', at), text.size());
  constexpr size_t kWidth = 200;
  std::string line = text.substr(begin, std::min(end - begin, kWidth));
  if (end - begin > kWidth) line += "...";
  return "\"" + line + "\"";
}

// Where got first parts from want, for a failure message that stays short
// however long the files are.
std::string FirstDifference(const std::string& got, const std::string& want) {
  // This form of std::mismatch does not check the end of want, so the range is cut to the shorter
  // length. "abc" against "ab" gives 2.
  const size_t at = static_cast<size_t>(
      std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()), want.begin()).first - got.begin());
  const size_t line = 1 + static_cast<size_t>(std::count(got.begin(), got.begin() + at, '\n'));
  std::ostringstream out;
  out << "first difference on line " << line << " (" << got.size() << " bytes, expected " << want.size()
      << "):\n  got:      " << LineAt(got, at) << "\n  expected: " << LineAt(want, at);
  return out.str();
}

// Fails the test with message when got is not want.
void ExpectSame(const std::string& got, const std::string& want, const std::string& message) {
  if (got != want) ADD_FAILURE() << message << "\n" << FirstDifference(got, want);
}

}  // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  const std::string exe = std::string(QUARN_BIN_DIR) + "/" + program;
  std::vector<std::string> argv_s{exe};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in argv_s, which must not grow or change from here on. The
  // same holds for env_s and envp.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // Splits at the first '=', so a value may contain more of them: "A=b=c" gives A the value
    // "b=c".
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Removal comes before setting, so a name listed in both ends up set.
  for (const auto& name : options.unset_env) env.erase(name);
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> env_s;
  for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input sees the end at once instead of waiting for a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  // The change of directory happens in the child alone; the test process stays where it is.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  pid_t pid;
  // posix_spawn returns the error number itself, which is why rc and not errno is turned into text
  // below.
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the pipes would not report their end after the child
  // exits and the loop below would hang.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << exe << ": " << std::strerror(rc);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  // Both pipes are watched together. Reading one to its end first could block forever if the child
  // filled the other and waited for room.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open_fds;
      } else {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  int wstatus = 0;
  // Waits only after the output is drained; a child stuck on a full pipe would not exit.
  waitpid(pid, &wstatus, 0);
  // A child killed by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

std::string StripStamp(const std::string& line) {
  static const RE2 kStamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  re2::StringPiece rest(line);
  // Consume moves rest past the match, so only the stamp at the very start is removed. Without one
  // the test fails and the text comes back unchanged.
  if (!RE2::Consume(&rest, kStamp)) {
    ADD_FAILURE() << "no fatal stamp in: " << line;
    return line;
  }
  return std::string(rest);
}

std::string Golden(const std::string& rel_path) {
  const std::string path = TestsPath(rel_path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A missing expected file fails the test, while ReadText quietly gives empty text for a
    // missing file.
    ADD_FAILURE() << "missing expected file " << path;
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "quarn-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so tmpl holds the real name only after this call.
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code reports problems without throwing, as a destructor must not
  // throw.
  fs::remove_all(path_, ec);
}

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty pattern matches at any position, so the loop would not end.
  if (from.empty()) return text;
  // The search goes on behind the inserted text. Replacing "a" with "aa" therefore ends, turning
  // "ba" into "baa".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

Tree ReadTree(const std::string& dir) {
  Tree files;
  // The iterator would throw on a missing directory; callers get an empty tree instead.
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // Keys are relative paths with forward slashes. Empty directories leave no trace.
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).generic_string()] = ReadText(entry.path());
  }
  return files;
}

Tree MapTree(Tree tree, const std::function<std::string(std::string)>& mask) {
  for (auto& [path, text] : tree) text = mask(std::move(text));
  return tree;
}

// Only whole lines of exactly these forms are masked. A stamp in another format stays and shows up
// as a difference.
std::string MaskRunStamps(std::string text) {
  static const RE2 kTimestamp(
      R"re((?m)^timestamp: "\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:Z|[+-]\d{2}:\d{2})"$)re");
  static const RE2 kDate(R"((?m)^## \d{4}-\d{2}-\d{2}$)");
  RE2::GlobalReplace(&text, kTimestamp, std::string("timestamp: \"") + kRunPlaceholder + "\"");
  RE2::GlobalReplace(&text, kDate, std::string("## ") + kRunPlaceholder);
  return text;
}

bool UpdatingGoldens() {
  const char* value = std::getenv("QUARN_UPDATE_GOLDEN");
  // Unset, empty and "0" mean off; other values, even "false", turn updating on.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

void ExpectGolden(const std::string& got, const std::string& rel_path, std::source_location where) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                     "expected file tests/" + rel_path);
  if (UpdatingGoldens()) WriteGolden(TestsPath(rel_path), got);
  ExpectSame(got, Golden(rel_path), "output differs from tests/" + rel_path);
}

void ExpectTree(const Tree& got, const std::string& rel_dir, std::source_location where) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                     "expected tree tests/" + rel_dir);
  const std::string dir = TestsPath(rel_dir);
  if (UpdatingGoldens()) {
    // Expected files that the new tree lacks are deleted first; otherwise they would be reported
    // as missing below.
    for (const auto& [path, text] : ReadTree(dir)) {
      if (!got.contains(path)) fs::remove(dir + "/" + path);
    }
    for (const auto& [path, text] : got) WriteGolden(dir + "/" + path, text);
  }
  const Tree want = ReadTree(dir);
  // A mistyped directory name must not pass by comparing nothing with nothing.
  if (want.empty()) {
    ADD_FAILURE() << "no expected files under tests/" << rel_dir;
    return;
  }
  for (const auto& [path, text] : want) {
    const auto it = got.find(path);
    if (it == got.end()) {
      ADD_FAILURE() << "missing file " << path << " (expected as tests/" << rel_dir << "/" << path << ")";
    } else {
      ExpectSame(it->second, text, "file " + path + " differs from tests/" + rel_dir + "/" + path);
    }
  }
  // The loop above follows the expected files and cannot notice additional ones, so this one looks
  // from the other side.
  for (const auto& [path, text] : got) {
    if (!want.contains(path)) ADD_FAILURE() << "extra file " << path << " (no tests/" << rel_dir << "/" << path << ")";
  }
}

std::string PageDataIsland(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"quarn-data\">";
  const size_t start = html.find(open);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no data island in the page";
    return "{}";
  }
  const size_t from = start + open.size();
  // Without a closing tag find gives npos, the length becomes huge, and substr returns everything
  // up to the end of the page.
  return html.substr(from, html.find("</script>", from) - from);
}

}  // namespace quarn::testing
