// The programs' one way to the file system: look-ups, whole-file reads
// (also size-limited ones), crash-safe and in-place whole-file writes,
// lexical path handling, the sorted directory walk and the walk over a
// bundle's Markdown files.
#ifndef QUARN_FILEIO_H_
#define QUARN_FILEIO_H_

#include <cstddef>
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
// The same for a file that may hold at most max_bytes: a larger one is
// refused (IsTooLarge) without reading more than one byte beyond the limit,
// a regular file before any byte is read.
Result<std::string> ReadFile(const std::string& path, size_t max_bytes);
bool IsTooLarge(const Error& e);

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

// Writes the file in place, created or truncated, a new one with 0644 less
// the umask. Cheaper than WriteFileAtomic, for output that a failed run
// may leave partial: a reader can see the file half written.
Status WriteFileInPlace(const std::string& path, std::string_view data);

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

// WriteFileAtomic for a file that is not expected to exist (one in a
// directory just made), called name in dir, which path names in error
// texts: skips looking for it, and takes the usual way (by path) when it
// does exist after all or dir is not valid.
Status WriteNewFileAtomicIn(const DirHandle& dir, const std::string& name,
                            const std::string& path, std::string_view data);

// Removes a file; a missing file is an error with ENOENT.
Status RemoveFile(const std::string& path);

// Creates the directory and its missing parents with mode 0755.
Status MakeDirs(const std::string& path);

bool IsDirectory(const std::string& path);  // follows symbolic links

// Lexical path operations with "/" separators.
std::string CleanPath(std::string_view path);
std::string JoinPath(std::string_view a, std::string_view b);
std::string BaseName(std::string_view path);
std::string DirName(std::string_view path);
Result<std::string> AbsPath(std::string_view path);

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
// reported but not followed. A directory that cannot be read (or a root
// that cannot be looked up) stops the walk with its error; given on_error,
// it is reported there instead, and skipped unless on_error returns an
// error to stop the walk with.
Status WalkTree(const std::string& root,
                const std::function<WalkAction(const WalkEntry&)>& visit,
                const std::function<Status(const std::string& path, const Error&)>& on_error = nullptr);

// Which ".md" files of a bundle a walk passes over: the change log and the
// index files are no concept documents, and each reader of a bundle has
// its own rule.
enum class SkipRule {
  kRootIndexAndLog,  // index.md and log.md at the root only
  kIndexAndLog,      // every index.md and log.md
  kLog,              // every log.md; index files are visited
};

// WalkTree over a bundle that visits only the entries whose name ends in
// ".md" and that are not directories, less those the rule passes over,
// each by its bundle-relative path. visit may stop the walk (kStop).
Status WalkMarkdownFiles(const std::string& root, SkipRule skip,
                         const std::function<WalkAction(const std::string& rel_path)>& visit);

}  // namespace quarn

#endif  // QUARN_FILEIO_H_
