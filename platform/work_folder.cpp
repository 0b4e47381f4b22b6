// Choosing the work folder, and making and filling this user's own one.
#include "platform/work_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file_writes.h"
#include "platform/shared_paths.h"

namespace skyloom {
namespace {

// The folder under the cache home, and the two programs the command file runs.
constexpr const char* kFolderName = "skyloom";
constexpr const char* kFlagProgram = "waitmark.exe";
constexpr const char* kMesher = "terra";

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '"');
  quoted.append(path.string()).push_back('"');
  return quoted;
}

Status Failure(const std::string& what, const std::filesystem::path& path, int error) {
  return Status::Error("cannot " + what + " " + Quoted(path) + ": " + Reason(error));
}

// The whole of a file, or nothing when it cannot be read.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The user's work folders chosen in this process, held open until it ends: the path of each is
// its descriptor's (/proc/self/fd/N), so every later use reaches the folder that was checked,
// whatever is put in place of its name since.
std::mutex heldLock;
std::vector<Descriptor> held;

// Holds the folder open as `folder` for the rest of the process (one descriptor per folder,
// however often it is chosen); the held descriptor.
int Hold(Descriptor folder) {
  const std::lock_guard<std::mutex> lock(heldLock);
  struct stat chosen;
  if (::fstat(folder.get(), &chosen) == 0) {
    for (const Descriptor& kept : held) {
      struct stat known;
      if (::fstat(kept.get(), &known) == 0 && known.st_dev == chosen.st_dev &&
          known.st_ino == chosen.st_ino) {
        return kept.get();
      }
    }
  }
  held.push_back(std::move(folder));
  return held.back().get();
}

// Makes `name` with mode 0700 in the cache home (open as `home`, at `folder`), or checks the
// existing one: a real folder (not a link) owned by this user, whose group and other access bits
// are then removed. Returns it open.
Result<Descriptor> OwnFolder(int home, const std::filesystem::path& folder) {
  const std::string name = folder.filename().string();
  if (::mkdirat(home, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure("make the work folder", folder, errno);
  }
  Descriptor opened(::openat(home, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.valid() && (errno == ENOTDIR || errno == ELOOP)) {
    return Status::Error("cannot use the work folder " + Quoted(folder) +
                         ": it is not a folder (a link or a file is in its place)");
  }
  struct stat status {};
  if (!opened.valid() || ::fstat(opened.get(), &status) != 0) {
    return Failure("check the work folder", folder, errno);
  }
  if (status.st_uid != ::geteuid()) {
    return Status::Error("cannot use the work folder " + Quoted(folder) +
                         ": it belongs to another user");
  }
  // No other user can put anything in its place (the cache home was checked first), so the name
  // is still the folder just opened.
  if ((status.st_mode & 077) != 0 && ::fchmodat(home, name.c_str(), 0700, 0) != 0) {
    return Failure("close the work folder", folder, errno);
  }
  return std::move(opened);
}

// Puts a copy of `from` as `name` in the work folder (at `folder`, a path through its held
// descriptor, shown as `shown`), unless a file with the same bytes is there already. The copy is
// written as a temporary beside it and renamed into place.
Status PutCopy(const std::filesystem::path& from, int folderFd, const std::filesystem::path& folder,
               const std::filesystem::path& shown, const std::string& name) {
  const std::string program = ReadAll(from);
  if (program.empty()) return Status::Error("cannot read the program " + Quoted(from));
  std::error_code error;
  if (!std::filesystem::is_symlink(folder / name, error) && ReadAll(folder / name) == program)
    return Status::Ok();

  Temporary copy = Temporary::File(folderFd, 0700);
  if (!copy.made() || !WriteAll(copy.descriptor(), program)) {
    const int error = errno;
    return Failure("write", shown / copy.name(), error);
  }
  if (!copy.Flush() || !copy.Close() || !copy.PutInPlace(name)) {
    return Failure("put in place", shown / name, errno);
  }
  return Status::Ok();
}

// Puts a symbolic link to `target` as `name` in the work folder (as PutCopy), unless one is there
// already. The link is made under a temporary name and renamed into place.
Status PutLink(const std::filesystem::path& target, int folderFd,
               const std::filesystem::path& folder, const std::filesystem::path& shown,
               const std::string& name) {
  std::error_code error;
  if (std::filesystem::is_symlink(folder / name, error) &&
      std::filesystem::read_symlink(folder / name, error) == target && !error) {
    return Status::Ok();
  }
  Temporary made = Temporary::Link(folderFd, target.string());
  if (!made.made()) {
    const int error = errno;
    return Failure("link", shown / made.name(), error);
  }
  if (!made.PutInPlace(name)) return Failure("put in place", shown / name, errno);
  return Status::Ok();
}

}  // namespace

bool CanWriteIn(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

Result<WorkFolder> ChooseWorkFolder(const std::filesystem::path& programFolder,
                                    const std::filesystem::path& cacheHome) {
  if (CanWriteIn(programFolder)) return WorkFolder{programFolder, ""};
  return UserWorkFolder(programFolder, cacheHome);
}

Result<WorkFolder> UserWorkFolder(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& cacheHome) {
  // The cache home, its links followed only where no other user may have planted them, opened
  // name by name and made where missing; no folder on its way, nor the cache home, may be one
  // that other users could swap or fill.
  const auto refused = [&](const std::string& why) {
    return Status::Error("cannot make the cache folder " + Quoted(cacheHome) + ": " + why);
  };
  const Result<Resolution> home = ResolveLinks(cacheHome, LinkRule::kProtected);
  if (!home.ok()) return refused(home.status().message());
  const Result<Descriptor> homeFd =
      OpenFolder(home->file, {.makeMode = 0700, .othersMayWrite = false});
  if (!homeFd.ok()) return refused(homeFd.status().message());
  if (Status closed = CheckNoOtherCanSwap(homeFd->get(), -1, home->file / kFolderName);
      !closed.ok())
    return refused(closed.message());

  // The folder, closed to others, and used from now on through its descriptor alone.
  const std::filesystem::path folder = cacheHome / kFolderName;
  Result<Descriptor> opened = OwnFolder(homeFd->get(), folder);
  if (!opened.ok()) return opened.status();
  const int folderFd = Hold(std::move(opened.value()));
  const std::filesystem::path through = "/proc/self/fd/" + std::to_string(folderFd);

  // The programs the command file runs from it.
  if (Status s = PutCopy(programFolder / kFlagProgram, folderFd, through, folder, kFlagProgram);
      !s.ok()) {
    return s;
  }
  if (Status s = PutLink(programFolder / kMesher, folderFd, through, folder, kMesher); !s.ok()) {
    return s;
  }

  return WorkFolder{through, "work files in " + folder.string() + " (the program folder " +
                                 programFolder.string() + " cannot be written)"};
}

std::filesystem::path CacheHome() {
  // A relative path means nothing here and is ignored, as the base directory rules say.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = ::getpwuid(::geteuid());
    home = user != nullptr ? user->pw_dir : "/";
  }
  return std::filesystem::path(home) / ".cache";
}

}  // namespace skyloom
