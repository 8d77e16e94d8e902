/*
 * Runs the path, walk, read, write and stat helpers against the real file system and compares what
 * comes back with exact values. Apart from the path test and the walk of a missing path, the tests
 * make a scratch directory under /tmp, fill it with the write helpers or plain system calls, check
 * the outcome through ReadFile, stat, lstat or a walk, and remove the directory as their last
 * step. The helpers are therefore checked through each other: a fault in WriteFileAtomic can also
 * fail the tests for reading and walking. Some tests set the process-wide umask and put it back at
 * their end.
 */
#include "quarn/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(PathTest, CleanJoinBaseDir) {
  // In "../a/../.." the middle ".." cancels "a", but the last one has only a leading ".." before
  // it and so is kept, giving "../..". Above the root there is nothing, so "/../a" loses its "..".
  // A relative path with nothing left becomes ".", and names that merely begin with dots, like
  // "..c", are ordinary names.
  const struct { const char* in; const char* want; } clean[] = {
      {"", "."}, {"a//b/./c/", "a/b/c"}, {"/../a", "/a"}, {"../a/../..", "../.."}, {"./", "."},
      // Paths that are clean already come back as they are.
      {"/", "/"}, {"a/b", "a/b"}, {"/a/b", "/a/b"}, {"a/.b/..c/...", "a/.b/..c/..."},
      {".", "."}, {"..", ".."}, {"a/..", "."}, {"a/", "a"}, {"//a", "/a"},
  };
  for (const auto& c : clean) EXPECT_EQ(CleanPath(c.in), c.want) << c.in;
  // The joined path is cleaned too: "out/" and "../tables/x.md" meet as "out/../tables/x.md",
  // where ".." cancels "out".
  EXPECT_EQ(JoinPath("out/", "../tables/x.md"), "tables/x.md");
  // A trailing slash does not produce an empty last element.
  EXPECT_EQ(BaseName("a/b/"), "b");
  EXPECT_EQ(DirName("a/b"), "a");
}

TEST(WalkTreeTest, SortedDepthFirstCleanedAndNotFollowingLinks) {
  // mkdtemp writes the chosen name over the six X's, so the template has to be a writable array
  // and not a pointer to a literal.
  char tmpl[] = "/tmp/quarn-walk-XXXXXX";
  const std::string root = mkdtemp(tmpl);
  ASSERT_EQ(mkdir((root + "/b").c_str(), 0755), 0);
  // Needs a file system that tells "b" from "B"; on one that folds case this mkdir fails because
  // the name exists.
  ASSERT_EQ(mkdir((root + "/B").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileAtomic(root + "/b/x.md", "x").has_value());
  ASSERT_TRUE(WriteFileAtomic(root + "/a.md", "a").has_value());
  // The link points at a directory that has a file in it, so a walk that followed links would also
  // report "link/x.md".
  ASSERT_EQ(symlink((root + "/b").c_str(), (root + "/link").c_str()), 0);

  std::vector<std::string> seen;
  // The root is given with a trailing slash, and the entry paths must still come out with a single
  // one.
  ASSERT_TRUE(WalkTree(root + "/", [&](const WalkEntry& e) {
                // Each entry is folded into one string: "/" marks a directory and "@" a symlink.
                // The root has an empty rel_path and so shows as a bare "/".
                seen.push_back(e.rel_path + (e.is_dir ? "/" : "") + (e.is_symlink ? "@" : ""));
                if (!e.rel_path.empty()) {
                  EXPECT_EQ(e.path, root + "/" + e.rel_path);
                }
                return WalkAction::kContinue;
              }).has_value());
  // The order is by byte, so "B" (0x42) comes before "a" (0x61), and "b/x.md" follows its
  // directory before the walk goes on to "link". The link carries no "/", so is_dir is false for
  // it although its target is a directory.
  EXPECT_EQ(seen, (std::vector<std::string>{"/", "B/", "a.md", "b/", "b/x.md", "link@"}));
  std::system(("rm -rf '" + root + "'").c_str());
}

TEST(WalkTreeTest, StopsAtTheFirstErrorUnlessToldOtherwise) {
  // The X's are literal here: mkdtemp is not called, so the parent directory is expected not to
  // exist either.
  const std::string missing = "/tmp/quarn-walk-missing-XXXXXX/none";
  auto visit = [](const WalkEntry&) { return WalkAction::kContinue; };
  // With no error callback the failed lstat of the root ends the walk and becomes its result.
  Status walked = WalkTree(missing, visit);
  ASSERT_FALSE(walked.has_value());
  EXPECT_EQ(walked.error().message, "lstat " + missing + ": no such file or directory");
  std::vector<std::string> reported;
  // The callback returns an empty Status, which means success, so the error counts as handled and
  // the walk itself succeeds.
  EXPECT_TRUE(WalkTree(missing, visit, [&](const std::string& path, const Error&) -> Status {
                reported.push_back(path);
                return {};
              }).has_value());
  EXPECT_EQ(reported, std::vector<std::string>{missing});
}

TEST(WalkMarkdownFilesTest, EachRulePassesOverItsFiles) {
  char tmpl[] = "/tmp/quarn-walk-XXXXXX";
  const std::string root = mkdtemp(tmpl);
  // "c.md" is a directory with a Markdown name. It is in none of the expected lists, which shows
  // that the name alone does not get an entry visited.
  for (const char* dir : {"/a", "/c.md"}) ASSERT_EQ(mkdir((root + dir).c_str(), 0755), 0);
  for (const char* file : {"/index.md", "/log.md", "/b.md", "/notes.txt", "/a/index.md",
                           "/a/log.md", "/a/x.md"}) {
    ASSERT_TRUE(WriteFileAtomic(root + file, "x").has_value());
  }
  // The rules differ in depth as well as in names. kRootIndexAndLog drops index.md and log.md at
  // the root but keeps those in "a"; kIndexAndLog drops them in both places; kLog drops log.md in
  // both and keeps each index.md. "notes.txt" is left out under all three.
  const struct { SkipRule rule; std::vector<std::string> want; } cases[] = {
      {SkipRule::kRootIndexAndLog, {"a/index.md", "a/log.md", "a/x.md", "b.md"}},
      {SkipRule::kIndexAndLog, {"a/x.md", "b.md"}},
      {SkipRule::kLog, {"a/index.md", "a/x.md", "b.md", "index.md"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    ASSERT_TRUE(WalkMarkdownFiles(root, c.rule, [&](const std::string& rel) {
                  seen.push_back(rel);
                  return WalkAction::kContinue;
                }).has_value());
    EXPECT_EQ(seen, c.want) << static_cast<int>(c.rule);
  }
  // The visit can stop the walk.
  std::vector<std::string> first;
  ASSERT_TRUE(WalkMarkdownFiles(root, SkipRule::kLog, [&](const std::string& rel) {
                first.push_back(rel);
                // Stopping is not a failure: the walk still returns success, after exactly one
                // visit.
                return WalkAction::kStop;
              }).has_value());
  EXPECT_EQ(first, std::vector<std::string>{"a/index.md"});
  std::system(("rm -rf '" + root + "'").c_str());
}

TEST(WriteFileAtomicTest, ReplacesWholeAndKeepsMode) {
  char tmpl[] = "/tmp/quarn-write-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/f.md";
  ASSERT_TRUE(WriteFileAtomic(path, "first").has_value());
  // 0600 differs from the 0644 a new file gets under a common umask, so a rewrite that forgot to
  // carry the old mode over would show below.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomic(path, "second").has_value());
  EXPECT_EQ(*ReadFile(path), "second");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and keeps the permissions with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Through a link the target is replaced and the link stays a link.
  ASSERT_EQ(symlink(path.c_str(), (dir + "/l.md").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(dir + "/l.md", "third").has_value());
  EXPECT_EQ(*ReadFile(path), "third");
  // lstat is needed here, because stat would follow the link and describe its target.
  ASSERT_EQ(lstat((dir + "/l.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A missing parent directory is an error; it is not created on the way.
  EXPECT_FALSE(WriteFileAtomic(dir + "/missing/f.md", "x").has_value());
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The entries of dir, to see that no temporary file is left behind.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  Status walked = WalkTree(dir, [&](const WalkEntry& e) {
    if (!e.rel_path.empty()) names.push_back(e.rel_path);
    return WalkAction::kContinue;
  });
  // A fatal ASSERT can only be used in a function returning void, so this helper records a failed
  // walk with EXPECT and still returns the names it gathered.
  EXPECT_TRUE(walked.has_value());
  return names;
}

TEST(WriteFileAtomicTest, NewFilesPiecesAndLongNames) {
  char tmpl[] = "/tmp/quarn-write-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // The expected 0644 is 0666 less a mask of 022, so the mask is fixed here rather than taken from
  // the environment.
  const mode_t mask = umask(022);
  struct stat st {};

  // Through an open handle of the directory: a new file appears whole with
  // 0644 less the umask, nothing else in the directory; one that exists
  // after all is replaced the usual way, its mode kept, and a link to it
  // still followed; without a valid handle the path is used.
  {
    Result<DirHandle> handle = DirHandle::Open(dir);
    ASSERT_TRUE(handle.has_value());
    // The file is named twice, relative to the handle and by full path, and both must mean the
    // same file: the calls below without a valid handle have only the path to go by.
    ASSERT_TRUE(WriteNewFileAtomicIn(*handle, "in.md", dir + "/in.md", "in").has_value());
    EXPECT_EQ(*ReadFile(dir + "/in.md"), "in");
    ASSERT_EQ(stat((dir + "/in.md").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"in.md"});
    ASSERT_EQ(chmod((dir + "/in.md").c_str(), 0600), 0);
    ASSERT_TRUE(WriteNewFileAtomicIn(*handle, "in.md", dir + "/in.md", "again").has_value());
    EXPECT_EQ(*ReadFile(dir + "/in.md"), "again");
    ASSERT_EQ(stat((dir + "/in.md").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(symlink((dir + "/in.md").c_str(), (dir + "/link.md").c_str()), 0);
    ASSERT_TRUE(WriteNewFileAtomicIn(*handle, "link.md", dir + "/link.md", "through").has_value());
    EXPECT_EQ(*ReadFile(dir + "/in.md"), "through");
    ASSERT_EQ(lstat((dir + "/link.md").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_TRUE(WriteNewFileAtomicIn(DirHandle(), "in.md", dir + "/in.md", "by path").has_value());
    EXPECT_EQ(*ReadFile(dir + "/in.md"), "by path");
    EXPECT_FALSE(WriteNewFileAtomicIn(DirHandle(), "f.md", dir + "/missing/f.md", "x").has_value());
    EXPECT_FALSE(DirHandle::Open(dir + "/missing").has_value());
  }

  // Pieces are written one after the other.
  const std::string_view pieces[] = {"a", "", "bc", "\n"};
  // The empty piece adds nothing and must not end the write early: the four pieces give the four
  // bytes "abc\n".
  ASSERT_TRUE(WriteFileAtomic(dir + "/pieces.md", pieces).has_value());
  EXPECT_EQ(*ReadFile(dir + "/pieces.md"), "abc\n");
  // The second write meets an existing file, so the pieces are tested for replacing as well as for
  // creating.
  ASSERT_TRUE(WriteFileAtomic(dir + "/pieces.md", pieces).has_value());
  EXPECT_EQ(*ReadFile(dir + "/pieces.md"), "abc\n");

  // A file of the longest name can be rewritten: its temporary name fits.
  const std::string longest = dir + "/" + std::string(252, 'n') + ".md";
  // 252 letters and ".md" make 255 bytes, the usual limit for one name on Linux. A temporary name
  // built by adding a suffix to it would be refused.
  ASSERT_TRUE(WriteFileAtomic(longest, "one").has_value());
  ASSERT_TRUE(WriteFileAtomic(longest, "two").has_value());
  EXPECT_EQ(*ReadFile(longest), "two");
  // The four are in.md, link.md, pieces.md and the long name; a temporary file left by one of the
  // writes above would raise the count.
  EXPECT_EQ(Names(dir).size(), 4u);

  umask(mask);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(WriteFileInPlaceTest, CreatesOrTruncates) {
  char tmpl[] = "/tmp/quarn-write-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const mode_t mask = umask(022);
  const std::string path = dir + "/page.html";
  struct stat st {};
  ASSERT_TRUE(WriteFileInPlace(path, "a longer first text").has_value());
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Rewritten in the same file: its inode and mode stay, its tail goes.
  const ino_t inode = st.st_ino;
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // Five bytes replace nineteen. Without truncation the last fourteen bytes of the first text
  // would still follow "short".
  ASSERT_TRUE(WriteFileInPlace(path, "short").has_value());
  EXPECT_EQ(*ReadFile(path), "short");
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A file swapped in by rename would have a different inode, so this check tells writing in place
  // from an atomic replacement.
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  Status missing = WriteFileInPlace(dir + "/missing/f", "x");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "open " + dir + "/missing/f: no such file or directory");
  umask(mask);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(ReadFileTest, WholeContentWhateverTheSizeOrKind) {
  char tmpl[] = "/tmp/quarn-read-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/f";
  // The sizes sit on and next to 4096 and 65536, where a read by blocks is likeliest to drop or
  // repeat bytes, with the empty file and 3 MiB as the extremes.
  for (size_t size : {0, 1, 4095, 4096, 4097, 65536, 65537, 3 << 20}) {
    std::string data(size, 'x');
    // The pattern repeats every 23 bytes, which does not divide the block sizes: byte 4096 is 'c'
    // and not 'a', as 4096 % 23 is 2. A lost or doubled block thus changes the content and not
    // just the length.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 23);
    ASSERT_TRUE(WriteFileAtomic(path, data).has_value());
    Result<std::string> got = ReadFile(path);
    ASSERT_TRUE(got.has_value()) << size;
    EXPECT_EQ(*got, data) << size;
  }
  // A file whose size stat does not report is read to its end as well.
  Result<std::string> status = ReadFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  // The leading newline keeps the match at the start of a line, so "PPid:" and "TracerPid:" do not
  // satisfy it.
  EXPECT_NE(status->find("\nPid:"), std::string::npos);
  // So is a pipe, here with more than one round of bytes in it.
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big(100000, 'p');
  // Opening a fifo for writing blocks until a reader opens it, so the writer needs its own thread
  // while ReadFile opens the other end here.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    // A write to a pipe may take only part of what it is given, so the loop goes on from the bytes
    // already done.
    for (size_t done = 0; done < big.size();) done += static_cast<size_t>(::write(fd, big.data() + done, big.size() - done));
    ::close(fd);
  });
  Result<std::string> piped = ReadFile(fifo);
  // The join comes before the fatal check, because leaving the test with a joinable std::thread
  // would terminate the process.
  writer.join();
  ASSERT_TRUE(piped.has_value());
  EXPECT_EQ(*piped, big);
  Result<std::string> missing = ReadFile(dir + "/missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "open " + dir + "/missing: no such file or directory");
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(ReadFileTest, LimitedReadRefusesWhatIsLarger) {
  char tmpl[] = "/tmp/quarn-read-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/f";
  ASSERT_TRUE(WriteFileAtomic(path, std::string(4096, 'x')).has_value());
  // The limit is inclusive: 4096 bytes pass a limit of 4096, and one less refuses them.
  Result<std::string> at_limit = ReadFile(path, 4096);
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->size(), 4096u);
  Result<std::string> over = ReadFile(path, 4095);
  ASSERT_FALSE(over.has_value());
  EXPECT_TRUE(IsTooLarge(over.error()));
  EXPECT_EQ(over.error().message, "read " + path + ": file is larger than 4095 bytes");
  // A file whose size stat does not report is refused once it passes the limit.
  Result<std::string> status = ReadFile("/proc/self/status", 100);
  ASSERT_FALSE(status.has_value());
  EXPECT_TRUE(IsTooLarge(status.error()));
  EXPECT_TRUE(ReadFile("/proc/self/status", 1 << 20).has_value());
  // Other errors are the plain read's.
  Result<std::string> missing = ReadFile(dir + "/missing", 10);
  ASSERT_FALSE(missing.has_value());
  // A caller can tell the two failures apart: a missing file stays "not exist" even when a limit
  // was given.
  EXPECT_FALSE(IsTooLarge(missing.error()));
  EXPECT_TRUE(IsNotExist(missing.error()));
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(StatTest, KindSizeAndLinks) {
  char tmpl[] = "/tmp/quarn-stat-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  ASSERT_TRUE(WriteFileAtomic(dir + "/f", "12345").has_value());
  ASSERT_EQ(symlink((dir + "/f").c_str(), (dir + "/link").c_str()), 0);
  // symlink does not check its target, so this link can be made although "none" does not exist.
  ASSERT_EQ(symlink((dir + "/none").c_str(), (dir + "/dangling").c_str()), 0);

  Result<FileInfo> file = Stat(dir + "/f");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->kind, FileKind::kRegular);
  EXPECT_EQ(file->size, 5u);
  EXPECT_EQ(Stat(dir)->kind, FileKind::kDirectory);
  // Stat reports the link's target, while Lstat reports the link itself.
  EXPECT_EQ(Stat(dir + "/link")->kind, FileKind::kRegular);
  EXPECT_EQ(Lstat(dir + "/link")->kind, FileKind::kSymlink);
  // A character device is neither a regular file, a directory nor a link.
  EXPECT_EQ(Stat("/dev/null")->kind, FileKind::kOther);

  Result<FileInfo> missing = Stat(dir + "/none");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "stat " + dir + "/none: no such file or directory");
  EXPECT_EQ(Lstat(dir + "/none").error().message, "lstat " + dir + "/none: no such file or directory");
  EXPECT_TRUE(IsMissing(dir + "/none"));
  // The link itself exists, but its target does not: IsMissing judges by what the path leads to.
  EXPECT_TRUE(IsMissing(dir + "/dangling"));
  EXPECT_FALSE(IsMissing(dir + "/link"));
  // A look-up that fails for another reason is no missing path.
  EXPECT_FALSE(IsMissing(dir + "/f/below"));
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace quarn
