// Links resolved under the rule of whose links are followed, and folders opened name by name
// without following any.
#include "platform/shared_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {
namespace {

namespace fs = std::filesystem;

// Linux gives up after as many links in a row (ELOOP); so does the walk.
constexpr int kMaxLinkHops = 40;

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// Whether `owner` is this user or root, whom no path of this user's needs to be kept from.
bool Trusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// Why the link `link` (as lstat saw it), which lies in the folder `holder`, is not followed;
// nothing when it is.
std::optional<std::string> Refusal(const struct stat& link, const fs::path& holder,
                                   const fs::path& linkPath) {
  if (Trusted(link.st_uid)) return std::nullopt;
  struct stat folder;
  if (::stat(holder.c_str(), &folder) != 0) {
    return "cannot check the folder of the symbolic link " + linkPath.string() + ": " +
           Reason(errno);
  }
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) == kShared) {
    return "the symbolic link " + linkPath.string() +
           " belongs to another user in a folder that everyone may write to (sticky): it is not "
           "followed";
  }
  if (folder.st_uid == link.st_uid || (folder.st_mode & kOthersWrite) != 0) {
    return "the symbolic link " + linkPath.string() +
           " belongs to another user who may write to its folder: it is not followed";
  }
  return std::nullopt;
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

}  // namespace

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
    if (rule == LinkRule::kProtected) {
      if (const std::optional<std::string> refused = Refusal(link, resolved, next))
        return Status::Error(*refused);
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

Status CheckNoOtherCanSwap(int parent, int child, const fs::path& childPath) {
  struct stat folder, entry;
  entry.st_uid = ::geteuid();
  if (::fstat(parent, &folder) != 0 || (child >= 0 && ::fstat(child, &entry) != 0))
    return Status::Error(Reason(errno));
  const fs::path parentPath = childPath.parent_path();
  if (!Trusted(folder.st_uid))
    return Status::Error("the folder " + parentPath.string() + " belongs to another user");
  if ((folder.st_mode & kOthersWrite) == 0) return Status::Ok();
  if ((folder.st_mode & S_ISVTX) == 0)
    return Status::Error("other users may write to the folder " + parentPath.string());
  if (!Trusted(entry.st_uid)) {
    return Status::Error("the folder " + childPath.string() +
                         " belongs to another user in a folder that others may write to");
  }
  return Status::Ok();
}

Result<Descriptor> OpenFolder(const fs::path& folder, const FolderWalk& walk) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  Descriptor current(::open("/", kFlags));
  if (!current.valid()) return Status::Error(Reason(errno));
  fs::path reached = "/";
  for (const fs::path& part : folder.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    Descriptor next(::openat(current.get(), name.c_str(), kFlags));
    if (!next.valid() && errno == ENOENT && walk.makeMode != 0) {
      if (::mkdirat(current.get(), name.c_str(), walk.makeMode) != 0 && errno != EEXIST)
        return Status::Error(Reason(errno));
      next.Reset(::openat(current.get(), name.c_str(), kFlags));
    }
    if (!next.valid()) return Status::Error(Reason(errno));
    if (!walk.othersMayWrite) {
      if (Status held = CheckNoOtherCanSwap(current.get(), next.get(), reached / part); !held.ok())
        return held;
    }
    current = std::move(next);
    reached /= part;
  }
  return std::move(current);
}

}  // namespace skyloom
