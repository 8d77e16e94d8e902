#include "quarn/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace quarn {

Error SysError(std::string_view op, std::string_view path, int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  std::string msg(op);
  msg += ' ';
  msg += path;
  msg += ": ";
  msg += text;
  return Error{std::move(msg), err};
}

bool IsNotExist(const Error& e) { return e.sys_errno == ENOENT; }

Result<std::string> ReadFile(const std::string& path) { return ReadFile(path, SIZE_MAX); }

Result<std::string> ReadFile(const std::string& path, size_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SysError("open", path, errno));
  // The bytes go straight into the result, sized by fstat; a file that
  // grows meanwhile, or one whose size the kernel does not report (a pipe,
  // a /proc file), simply takes more rounds until read reports the end.
  std::string data;
  struct stat st {};
  size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    expected = static_cast<size_t>(st.st_size);
  }
  auto too_large = [&] {
    ::close(fd);
    return std::unexpected(Error{"read " + path + ": file is larger than " +
                                     std::to_string(max_bytes) + " bytes",
                                 EFBIG});
  };
  if (expected > max_bytes) return too_large();
  // One byte beyond the reported size, so that the read which reports the
  // end needs no room made first; never more than one byte beyond the limit.
  const size_t cap = max_bytes < SIZE_MAX ? max_bytes + 1 : SIZE_MAX;
  data.resize(std::min(expected > 0 ? expected + 1 : 4096, cap));
  size_t used = 0;
  while (true) {
    if (used == data.size()) {
      if (used > max_bytes) return too_large();
      data.resize(std::min(data.size() * 2, cap));
    }
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(SysError("read", path, err));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  data.resize(used);
  if (expected == 0) data.shrink_to_fit();
  return data;
}

bool IsTooLarge(const Error& e) { return e.sys_errno == EFBIG; }

namespace {

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = FileKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = FileKind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = FileKind::kSymlink;
  }
  info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

}  // namespace

Result<FileInfo> Stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(SysError("stat", path, errno));
  return InfoOf(st);
}

Result<FileInfo> Lstat(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(SysError("lstat", path, errno));
  return InfoOf(st);
}

bool IsMissing(const std::string& path) {
  const Result<FileInfo> info = Stat(path);
  return !info && IsNotExist(info.error());
}

namespace {

// Follows a chain of symbolic links to the path that names the file itself.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
    if (n < 0) return current;
    std::string target(buf, static_cast<size_t>(n));
    current = target.starts_with('/') ? CleanPath(target) : JoinPath(DirName(current), target);
  }
  return current;
}

Status WriteAll(int fd, std::span<const std::string_view> pieces, const std::string& path) {
  for (std::string_view data : pieces) {
    while (!data.empty()) {
      const ssize_t n = ::write(fd, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(SysError("write", path, errno));
      }
      data.remove_prefix(static_cast<size_t>(n));
    }
  }
  return {};
}

// Truncates and rewrites target, with O_CREAT in flags also a new one;
// errors name path.
Status WriteInPlace(const std::string& target, const std::string& path, int flags,
                    std::span<const std::string_view> pieces) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | flags, 0644);
  if (fd < 0) return std::unexpected(SysError("open", path, errno));
  Status written = WriteAll(fd, pieces, path);
  if (::close(fd) != 0 && written) return std::unexpected(SysError("close", path, errno));
  return written;
}

constexpr size_t kMaxTempStem = 200;

// A new file written as an unnamed one in its directory and then linked
// under its name, so that it appears whole or not at all without the
// second name and the rename of a temporary file. The directory is dir
// relative to dir_fd and the name target relative to it (dir_fd may be
// AT_FDCWD). Nothing when the file system or the system cannot do this (or
// the name was taken meanwhile): the caller then goes the usual way.
std::optional<Status> WriteNewUnnamed(int dir_fd, const char* dir, const char* target,
                                      const std::string& path,
                                      std::span<const std::string_view> pieces) {
  // Set once the system turns out not to offer unnamed files or the /proc
  // name that links them, so that each write does not find out again.
  static std::atomic<bool> unsupported{false};
  // Whether linkat takes the unnamed file's descriptor itself, which
  // systems before Linux 6.10 allow only to privileged processes; the /proc
  // name of the descriptor works everywhere but costs a path look-up.
  enum : int { kUnknown, kYes, kNo };
  static std::atomic<int> empty_path{kUnknown};
  if (unsupported.load(std::memory_order_relaxed)) return std::nullopt;
  const int fd = ::openat(dir_fd, dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unsupported = true;
    return std::nullopt;
  }
  if (Status s = WriteAll(fd, pieces, path); !s) {
    ::close(fd);
    return s;
  }
  bool linked = false;
  bool retry = true;
  if (empty_path.load(std::memory_order_relaxed) != kNo) {
    linked = ::linkat(fd, "", dir_fd, target, AT_EMPTY_PATH) == 0;
    // Refused for want of privilege (ENOENT, or EINVAL where the flag is
    // unknown); any other failure would recur through /proc.
    retry = !linked && (errno == ENOENT || errno == EPERM || errno == EINVAL);
  }
  if (!linked && retry) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    linked = ::linkat(AT_FDCWD, proc, dir_fd, target, AT_SYMLINK_FOLLOW) == 0;
    if (linked) {
      empty_path = kNo;
    } else if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
      unsupported = true;
    }
  } else if (linked && empty_path.load(std::memory_order_relaxed) == kUnknown) {
    empty_path = kYes;
  }
  if (!linked) {
    ::close(fd);
    return std::nullopt;
  }
  if (::close(fd) != 0) return std::unexpected(SysError("close", path, errno));
  return Status{};
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view data) {
  return WriteFileAtomic(path, std::span<const std::string_view>(&data, 1));
}

Status WriteFileAtomic(const std::string& path, std::span<const std::string_view> pieces) {
  // One look-up answers for the usual new file or plain file; only a
  // symbolic link needs following.
  struct stat st {};
  std::string target = path;
  bool existed = ::lstat(path.c_str(), &st) == 0;
  if (existed && S_ISLNK(st.st_mode)) {
    target = ResolveLinks(path);
    existed = ::stat(target.c_str(), &st) == 0;
  }
  if (existed) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(SysError("open", path, EISDIR));
    // The rename would replace a file that may not be written; refuse it
    // as opening the file for writing would.
    if (::access(target.c_str(), W_OK) != 0) return std::unexpected(SysError("open", path, errno));
  }
  // A new file is created with 0644 less the umask right away; only a
  // rewritten one needs its old permission bits put back.
  const mode_t create_mode = existed ? 0600 : 0644;

  const std::string dir = DirName(target);
  if (!existed) {
    if (std::optional<Status> linked =
            WriteNewUnnamed(AT_FDCWD, dir.c_str(), target.c_str(), path, pieces)) {
      return *linked;
    }
  }

  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The temporary name must itself be a name the directory can hold.
    std::string name = ".";
    name += BaseName(target).substr(0, kMaxTempStem);
    name += ".tmp";
    name += std::to_string(rng() % 1000000000);
    tmp = JoinPath(dir, name);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    // A directory that takes no new entries still lets a writable file in
    // it be rewritten, in place.
    if (fd < 0 && errno == EACCES && existed) return WriteInPlace(target, path, 0, pieces);
    if (fd < 0 && errno != EEXIST) return std::unexpected(SysError("open", path, errno));
  }
  if (fd < 0) return std::unexpected(SysError("open", path, EEXIST));

  auto fail = [&](Error e) -> Status {
    ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(std::move(e));
  };
  if (Status s = WriteAll(fd, pieces, path); !s) return fail(s.error());
  if (existed && ::fchmod(fd, st.st_mode & 07777) != 0) return fail(SysError("chmod", path, errno));
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(SysError("close", path, err));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(SysError("rename", path, err));
  }
  return {};
}

Status WriteFileInPlace(const std::string& path, std::string_view data) {
  return WriteInPlace(path, path, O_CREAT, std::span<const std::string_view>(&data, 1));
}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirHandle::~DirHandle() {
  if (fd_ >= 0) ::close(fd_);
}

Result<DirHandle> DirHandle::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SysError("open", path, errno));
  return DirHandle(fd);
}

Status WriteNewFileAtomicIn(const DirHandle& dir, const std::string& name,
                            const std::string& path, std::string_view data) {
  const std::span<const std::string_view> pieces(&data, 1);
  if (dir.valid() && name.find('/') == std::string::npos) {
    if (std::optional<Status> linked = WriteNewUnnamed(dir.fd(), ".", name.c_str(), path, pieces)) {
      return *linked;
    }
  }
  return WriteFileAtomic(path, pieces);
}

Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(SysError("remove", path, errno));
  return {};
}

Status MakeDirs(const std::string& path) {
  const std::string clean = CleanPath(path);
  struct stat st {};
  if (::stat(clean.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(SysError("mkdir", clean, ENOTDIR));
  }
  const std::string parent = DirName(clean);
  if (parent != clean) {
    if (Status s = MakeDirs(parent); !s) return s;
  }
  if (::mkdir(clean.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(SysError("mkdir", clean, errno));
  }
  return {};
}

bool IsDirectory(const std::string& path) {
  const Result<FileInfo> info = Stat(path);
  return info && info->kind == FileKind::kDirectory;
}

namespace {

// Whether CleanPath would give the path back unchanged: no empty, "." or
// ".." segment and no trailing "/" (the root aside).
bool IsCleanPath(std::string_view path) {
  if (path.empty()) return false;
  if (path == "/") return true;
  if (path.back() == '/') return false;
  size_t i = path[0] == '/' ? 1 : 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == "." || part == "..") return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

std::string CleanPath(std::string_view path) {
  if (IsCleanPath(path)) return std::string(path);
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  if (out.empty()) return ".";
  return out;
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? "" : CleanPath(b);
  if (b.empty()) return CleanPath(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return CleanPath(joined);
}

std::string BaseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirName(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return CleanPath(path.substr(0, slash + 1));
}

Result<std::string> AbsPath(std::string_view path) {
  if (!path.empty() && path[0] == '/') return CleanPath(path);
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return std::unexpected(SysError("getwd", "", errno));
  return JoinPath(buf, path);
}

namespace {

Status WalkDir(const std::string& path, const std::string& rel,
               const std::function<WalkAction(const WalkEntry&)>& visit,
               const std::function<Status(const std::string&, const Error&)>& on_error,
               bool& stop) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    Error e = SysError("open", path, errno);
    return on_error ? on_error(path, e) : std::unexpected(e);
  }
  // The entry types come with the names on most file systems; only where
  // the directory does not tell (DT_UNKNOWN) is the entry examined itself.
  std::vector<std::pair<std::string, unsigned char>> names;
  while (dirent* ent = ::readdir(dir)) {
    std::string_view name = ent->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name, ent->d_type);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const auto& [name, type] : names) {
    WalkEntry entry;
    // Joined and cleaned, so a root given as "b/" or "./b" names its entries
    // "b/x" like every other path the programs print.
    entry.path = JoinPath(path, name);
    entry.rel_path = rel.empty() ? name : rel + "/" + name;
    if (type != DT_UNKNOWN) {
      entry.is_dir = type == DT_DIR;
      entry.is_symlink = type == DT_LNK;
    } else if (struct stat st {}; ::lstat(entry.path.c_str(), &st) == 0) {
      entry.is_dir = S_ISDIR(st.st_mode);
      entry.is_symlink = S_ISLNK(st.st_mode);
    }
    WalkAction action = visit(entry);
    if (action == WalkAction::kStop) {
      stop = true;
      return {};
    }
    if (entry.is_dir && action != WalkAction::kSkipDir) {
      if (Status s = WalkDir(entry.path, entry.rel_path, visit, on_error, stop); !s) return s;
      if (stop) return {};
    }
  }
  return {};
}

}  // namespace

Status WalkTree(const std::string& root,
                const std::function<WalkAction(const WalkEntry&)>& visit,
                const std::function<Status(const std::string&, const Error&)>& on_error) {
  WalkEntry top;
  top.path = root;
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0) {
    Error e = SysError("lstat", root, errno);
    return on_error ? on_error(root, e) : std::unexpected(e);
  }
  top.is_dir = S_ISDIR(st.st_mode);
  top.is_symlink = S_ISLNK(st.st_mode);
  // A root given as a link to a directory is walked: it names the tree.
  if (top.is_symlink && IsDirectory(root)) top.is_dir = true;
  WalkAction action = visit(top);
  if (action != WalkAction::kContinue || !top.is_dir) return {};
  bool stop = false;
  return WalkDir(root, "", visit, on_error, stop);
}

namespace {

bool Skips(SkipRule rule, std::string_view rel_path) {
  const std::string_view name =
      rule == SkipRule::kRootIndexAndLog ? rel_path : rel_path.substr(rel_path.rfind('/') + 1);
  if (name == "log.md") return true;
  return rule != SkipRule::kLog && name == "index.md";
}

}  // namespace

Status WalkMarkdownFiles(const std::string& root, SkipRule skip,
                         const std::function<WalkAction(const std::string& rel_path)>& visit) {
  return WalkTree(root, [&](const WalkEntry& e) {
    if (e.is_dir || !e.rel_path.ends_with(".md") || Skips(skip, e.rel_path)) {
      return WalkAction::kContinue;
    }
    return visit(e.rel_path);
  });
}

}  // namespace quarn
