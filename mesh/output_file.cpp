// The safe replacing save: links checked as the kernel's protected-symlinks rule checks them, every
// later step taken relative to the target's folder held open, a private temporary renamed into
// place.
#include "mesh/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <deque>
#include <vector>

namespace skyloom {
namespace {

namespace fs = std::filesystem;

// Linux gives up after as many links in a row (ELOOP); so does the save.
constexpr int kMaxLinkHops = 40;

// Temporaries are named kTemporaryPrefix, the saving process's id, "-", kRandomLength random
// letters and digits, and kTemporarySuffix: the process id tells a later save whether the owner
// still runs, the random part keeps the name from being guessed and planted in advance.
constexpr std::string_view kTemporaryPrefix = ".skyloom-save-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLength = 10;  // 62^10 names: far beyond guessing
constexpr std::string_view kNameLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Random names tried before giving up; a second clash would take someone who can read our random
// numbers.
constexpr int kTemporaryNameTries = 10;

std::string Reason(int error) { return std::strerror(error); }

// A file descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Closes now; false with errno set when the close reports a failure (a delayed write error).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::string FileKindInWords(std::uint32_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "a file of an unknown kind";
}

namespace {

// The refusal of something that is not a regular file; `reached` names it when links led there.
std::string NotRegular(mode_t mode, const fs::path& reached = {}) {
  const std::string what = FileKindInWords(mode) + ", not a regular file: it is not replaced";
  return reached.empty() ? what : reached.string() + " is " + what;
}

// Whether following the symbolic link `link` (as lstat saw it), which lies in `folder`, may be
// followed: not when the folder is writable by everyone and sticky and the link belongs neither
// to the caller nor to the folder's owner (the kernel's protected-symlinks rule).
bool MayFollow(const struct stat& link, const fs::path& folder) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat holder;
  if (::stat(folder.c_str(), &holder) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return (holder.st_mode & kShared) != kShared || holder.st_uid == link.st_uid;
}

// The text of the symbolic link `link`, whose lstat gave `size` bytes (0 for /proc's links).
std::optional<std::string> ReadLink(const fs::path& link, std::size_t size) {
  std::vector<char> text(std::max<std::size_t>(size, 255) + 1);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < text.size()) return std::string(text.data(), length);
    text.resize(text.size() * 2);
  }
}

enum class LinkRule { kAny, kProtected };

// Where `path` leads: an absolute path without links (its last names may not exist yet), or why
// it cannot be followed.
struct Resolution {
  fs::path file;
  std::string error;
  bool throughLinks = false;  // a link was followed on the way
};

// Follows every symbolic link along `path`, one name at a time, as the kernel would; with
// kProtected a link that MayFollow refuses stops the walk. Names that do not exist are kept as
// they are: the steps that use them report that.
Resolution ResolveLinks(const fs::path& path, LinkRule rule) {
  std::error_code error;
  const fs::path absolute = path.is_absolute() ? path : fs::current_path(error) / path;
  if (error) return {{}, error.message()};
  std::deque<fs::path> pending(absolute.begin(), absolute.end());
  fs::path resolved = "/";
  int hops = 0;
  while (!pending.empty()) {
    const fs::path name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == "." || name == "/") continue;
    if (name == "..") {
      resolved = resolved.parent_path();  // resolved has no links, so its parent is the real one
      continue;
    }
    fs::path next = resolved / name;
    struct stat link;
    if (::lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      resolved = std::move(next);
      continue;
    }
    if (rule == LinkRule::kProtected && !MayFollow(link, resolved)) {
      return {{},
              "the symbolic link " + next.string() +
                  " belongs to another user in a folder that everyone may write to (sticky): "
                  "it is not followed"};
    }
    if (++hops > kMaxLinkHops) return {{}, Reason(ELOOP)};
    const std::optional<std::string> target = ReadLink(next, link.st_size);
    if (!target)
      return {{}, "cannot read the symbolic link " + next.string() + ": " + Reason(errno)};
    const fs::path targetPath(*target);
    if (targetPath.is_absolute()) resolved = "/";
    pending.insert(pending.begin(), targetPath.begin(), targetPath.end());
  }
  return {resolved, {}, hops > 0};
}

// The process id in a temporary's name, or 0 when `name` is not one.
pid_t OwnerOfTemporary(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  pid_t owner = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
  const std::string_view rest(end, name.data() + name.size() - end);
  if (error != std::errc() || owner <= 0 || rest.size() != 1 + kRandomLength || rest[0] != '-' ||
      rest.find_first_not_of(kNameLetters, 1) != std::string_view::npos) {
    return 0;
  }
  return owner;
}

// Removes from `folder` the temporaries of the caller's saves whose process has ended: a save
// killed before its rename. Another user's files, links and the temporaries of running processes
// (a process of another user answers EPERM) stay.
void RemoveAbandonedTemporaries(int folder) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const pid_t owner = OwnerOfTemporary(entry->d_name);
    if (owner == 0 || owner == ::getpid()) continue;
    struct stat file;
    if (::fstatat(folder, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
      continue;
    }
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(entries);
}

// A new temporary file in `folder`, created exclusively (never through a link, never an existing
// file), named in `name`; -1 with errno set when none could be made.
int CreateTemporary(int folder, std::string* name) {
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    unsigned char random[kRandomLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    *name = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-";
    for (const unsigned char byte : random)
      name->push_back(kNameLetters[byte % kNameLetters.size()]);
    name->append(kTemporarySuffix);
    const int fd =
        ::openat(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes all of `bytes` to `fd`; false with errno set when a write fails (a full disk, a quota, a
// file-size limit).
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

Status WriteOutputFile(const fs::path& path, std::string_view bytes) {
  auto failed = [&](const std::string& reason) {
    return Status::Error(path.string() + ": " + reason);
  };

  // Where the save lands, and that folder, held open so that every later step names it.
  const Resolution target = ResolveLinks(path, LinkRule::kProtected);
  if (!target.error.empty()) return failed(target.error);
  const fs::path folderPath = target.file.parent_path();
  const std::string name = target.file.filename().string();
  const Descriptor folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return failed(Reason(errno));

  // What is there now: nothing, or a regular file that the caller may write.
  struct stat existing;
  const bool replacing = ::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing) {
    if (errno != ENOENT) return failed(Reason(errno));
    // A link that names no file yet may still lead somewhere no name does (/dev/stdout to a pipe).
    struct stat behind;
    if (::stat(path.c_str(), &behind) == 0 && !S_ISREG(behind.st_mode)) {
      return failed(NotRegular(behind.st_mode));
    }
  } else if (S_ISDIR(existing.st_mode)) {
    return failed(Reason(EISDIR));
  } else if (!S_ISREG(existing.st_mode)) {
    return failed(NotRegular(existing.st_mode, target.throughLinks ? target.file : fs::path()));
  } else if (::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0) {
    return failed(Reason(errno));
  }

  // The bytes in a temporary file beside it.
  RemoveAbandonedTemporaries(folder.get());
  std::string temporaryName;
  Descriptor out(CreateTemporary(folder.get(), &temporaryName));
  const std::string temporary = (folderPath / temporaryName).string();
  if (out.get() < 0) {
    const int error = errno;
    return failed("cannot create a temporary file in " + folderPath.string() + " (" + temporary +
                  "): " + Reason(error));
  }
  // A failed step removes the temporary; `what` is the step, done to the temporary.
  auto discard = [&](const char* what, int error) {
    ::unlinkat(folder.get(), temporaryName.c_str(), 0);
    return failed("cannot " + std::string(what) + " the temporary file " + temporary + ": " +
                  Reason(error));
  };
  if (!WriteAll(out.get(), bytes)) return discard("write", errno);
  if (replacing && existing.st_uid == ::geteuid() &&
      ::fchmod(out.get(), existing.st_mode & 0777) != 0) {
    return discard("set the permissions of", errno);
  }
  if (::fsync(out.get()) != 0) return discard("flush to the disk", errno);
  if (!out.Close()) return discard("close", errno);

  // The temporary becomes the file in one step.
  if (::renameat(folder.get(), temporaryName.c_str(), folder.get(), name.c_str()) != 0) {
    return discard("put in place", errno);
  }
  return Status::Ok();
}

std::optional<FileIdentity> IdentifyFile(const fs::path& path) {
  struct stat file;
  if (::stat(path.c_str(), &file) == 0) return FileIdentity{file.st_dev, file.st_ino, {}};
  const Resolution target = ResolveLinks(path, LinkRule::kAny);
  if (!target.error.empty()) return std::nullopt;
  fs::path existing = target.file;
  fs::path rest;
  while (::stat(existing.c_str(), &file) != 0) {
    if (existing == existing.root_path()) return std::nullopt;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  return FileIdentity{file.st_dev, file.st_ino, rest.string()};
}

}  // namespace skyloom
