// File system access: whole-file reads, crash-safe whole-file writes,
// lexical path handling and the sorted directory walk.
#ifndef QUARN_FILEIO_H_
#define QUARN_FILEIO_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "quarn/status.h"

namespace quarn {

// Error texts name the operation and the path, like
// "open data/x.csv: no such file or directory".
Error SysError(std::string_view op, std::string_view path, int err);

bool IsNotExist(const Error& e);

Result<std::string> ReadFile(const std::string& path);

// What a look-up tells of a path: its kind and its size in bytes as the
// system reports it (the content's length for a regular file).
enum class FileKind { kRegular, kDirectory, kSymlink, kOther };
struct FileInfo {
  FileKind kind = FileKind::kOther;
  uint64_t size = 0;
};

// Stat follows symbolic links; Lstat describes a link itself. Errors read
// "stat <path>: ..." and "lstat <path>: ...".
Result<FileInfo> Stat(const std::string& path);
Result<FileInfo> Lstat(const std::string& path);

// Whether the path names nothing: its look-up fails with ENOENT (so a
// dangling link is missing, and a path that cannot be looked up for another
// reason is not).
bool IsMissing(const std::string& path);

// Replaces the file's content whole: the data goes to a temporary file in
// the same directory, which is then renamed over the target, so readers, a
// killed process or a full disk never leave a partial file. There is no
// fsync: a producer writes thousands of files per run, and the rename
// already keeps the old content until the new one is complete. A symbolic link is followed to its
// target; an existing file keeps its permission bits, a new one gets
// 0644 less the umask. The directory must exist. A file that may not be
// written is refused ("open ...: permission denied"); in a directory that
// takes no new entries an existing file is rewritten in place.
Status WriteFileAtomic(const std::string& path, std::string_view data);
// The same with the content given as pieces written one after the other,
// for text that is kept in parts and need not be joined first.
Status WriteFileAtomic(const std::string& path, std::span<const std::string_view> pieces);

// WriteFileAtomic for a file that is not expected to exist (one in a
// directory just made): skips looking for it, and takes the usual way
// when it does exist after all.
Status WriteNewFileAtomic(const std::string& path, std::string_view data);

// An open directory, for writing many new files into it by name without
// the system looking up the directory's path again for each one.
class DirHandle {
 public:
  DirHandle() = default;
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DirHandle(DirHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DirHandle& operator=(DirHandle&& other) noexcept;
  ~DirHandle();

  static Result<DirHandle> Open(const std::string& path);
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  explicit DirHandle(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// WriteNewFileAtomic for the file called name in dir, which path names (in
// error texts, and for the usual way when the file exists after all).
Status WriteNewFileAtomicIn(const DirHandle& dir, const std::string& name,
                            const std::string& path, std::string_view data);

// Removes a file; a missing file is an error with ENOENT.
Status RemoveFile(const std::string& path);

// Creates the directory and its missing parents with mode 0755.
Status MakeDirs(const std::string& path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);  // follows symbolic links

// Lexical path operations with "/" separators.
std::string CleanPath(std::string_view path);
std::string JoinPath(std::string_view a, std::string_view b);
std::string BaseName(std::string_view path);
std::string DirName(std::string_view path);
Result<std::string> AbsPath(std::string_view path);
// Relative path from base to target, both cleaned first; fails when one is
// absolute and the other is not, or when target cannot be reached lexically.
Result<std::string> RelPath(std::string_view base, std::string_view target);

// One entry of a walk. rel_path uses "/" and is relative to the root
// ("" for the root itself).
struct WalkEntry {
  std::string path;      // root joined with rel_path
  std::string rel_path;
  bool is_dir = false;   // a real directory, not a link to one
  bool is_symlink = false;
};

enum class WalkAction { kContinue, kSkipDir, kStop };

// Visits the root and then every entry below it, depth first, the entries of
// each directory in ascending byte order of their names. Symbolic links are
// reported but not followed. A directory that cannot be read is reported to
// on_error (which may return an error to stop the walk) and skipped.
Status WalkTree(const std::string& root,
                const std::function<WalkAction(const WalkEntry&)>& visit,
                const std::function<Status(const std::string& path, const Error&)>& on_error = nullptr);

}  // namespace quarn

#endif  // QUARN_FILEIO_H_
