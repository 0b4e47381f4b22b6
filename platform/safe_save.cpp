// The safe replacing save: links checked as the kernel's protected-symlinks rule checks them, every
// later step taken relative to the target's folder held open, a private temporary renamed into
// place.
#include "platform/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file_writes.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;

// Linux gives up after as many links in a row (ELOOP); so does the save.
constexpr int kMaxLinkHops = 40;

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

// Where a path leads: an absolute path without links (its last names may not exist yet).
struct Resolution {
  fs::path file;
  bool throughLinks = false;  // a link was followed on the way
};

// Follows every symbolic link along `path`, one name at a time, as the kernel would; with
// kProtected a link that MayFollow refuses stops the walk. Names that do not exist are kept as
// they are: the steps that use them report that. A failure says why the path cannot be followed.
Result<Resolution> ResolveLinks(const fs::path& path, LinkRule rule) {
  std::error_code error;
  const fs::path absolute = path.is_absolute() ? path : fs::current_path(error) / path;
  if (error) return Status::Error(error.message());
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
      return Status::Error("the symbolic link " + next.string() +
                           " belongs to another user in a folder that everyone may write to "
                           "(sticky): it is not followed");
    }
    if (++hops > kMaxLinkHops) return Status::Error(Reason(ELOOP));
    const std::optional<std::string> target = ReadLink(next, link.st_size);
    if (!target)
      return Status::Error("cannot read the symbolic link " + next.string() + ": " + Reason(errno));
    const fs::path targetPath(*target);
    if (targetPath.is_absolute()) resolved = "/";
    pending.insert(pending.begin(), targetPath.begin(), targetPath.end());
  }
  return Resolution{resolved, hops > 0};
}

}  // namespace

Status WriteOutputFile(const fs::path& path, std::string_view bytes) {
  auto failed = [&](const std::string& reason) {
    return Status::Error(path.string() + ": " + reason);
  };

  // Where the save lands, and that folder, held open so that every later step names it.
  const Result<Resolution> target = ResolveLinks(path, LinkRule::kProtected);
  if (!target.ok()) return failed(target.status().message());
  const fs::path folderPath = target->file.parent_path();
  const std::string name = target->file.filename().string();
  const Descriptor folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return failed(Reason(errno));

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
    return failed(NotRegular(existing.st_mode, target->throughLinks ? target->file : fs::path()));
  } else if (::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0) {
    return failed(Reason(errno));
  }

  // The bytes in a temporary file beside it, which goes again on every failure below.
  Temporary out = Temporary::File(folder.get(), 0666);
  const int createError = errno;
  const std::string temporary = (folderPath / out.name()).string();
  if (!out.made()) {
    return failed("cannot create a temporary file in " + folderPath.string() + " (" + temporary +
                  "): " + Reason(createError));
  }
  // `what` is the step that failed just now, done to the temporary.
  auto discard = [&](const char* what) {
    const int error = errno;
    return failed("cannot " + std::string(what) + " the temporary file " + temporary + ": " +
                  Reason(error));
  };
  if (!WriteAll(out.descriptor(), bytes)) return discard("write");
  if (replacing && existing.st_uid == ::geteuid() &&
      ::fchmod(out.descriptor(), existing.st_mode & 0777) != 0) {
    return discard("set the permissions of");
  }
  if (!out.Flush()) return discard("flush to the disk");
  if (!out.Close()) return discard("close");

  // The temporary becomes the file in one step.
  if (!out.PutInPlace(name)) return discard("put in place");
  return Status::Ok();
}

OutputFiles& SystemOutputFiles() {
  // The save itself holds no state: one object serves every caller.
  class SystemSave : public OutputFiles {
   public:
    Status Save(const fs::path& path, std::string_view bytes) override {
      return WriteOutputFile(path, bytes);
    }
  };
  static SystemSave save;
  return save;
}

Result<FileIdentity> IdentifyFile(const fs::path& path) {
  struct stat file;
  if (::stat(path.c_str(), &file) == 0) return FileIdentity{file.st_dev, file.st_ino, {}};
  const Result<Resolution> target = ResolveLinks(path, LinkRule::kAny);
  if (!target.ok()) return Status::Error(path.string() + ": " + target.status().message());
  fs::path existing = target->file;
  fs::path rest;
  while (::stat(existing.c_str(), &file) != 0) {
    if (existing == existing.root_path())
      return Status::Error(path.string() + ": " + Reason(errno));
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  return FileIdentity{file.st_dev, file.st_ino, rest.string()};
}

}  // namespace skyloom
