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
#include <system_error>

#include "platform/descriptor.h"
#include "platform/file_writes.h"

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

// Makes `folder` with mode 0700, or checks the existing one: a real folder (not a link) owned by
// this user, whose group and other access bits are then removed.
Status OwnFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure("make the work folder", folder, errno);
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return Failure("check the work folder", folder, errno);
  if (!S_ISDIR(status.st_mode)) {
    return Status::Error("cannot use the work folder " + Quoted(folder) +
                         ": it is not a folder (a link or a file is in its place)");
  }
  if (status.st_uid != ::geteuid()) {
    return Status::Error("cannot use the work folder " + Quoted(folder) +
                         ": it belongs to another user");
  }
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return Failure("close the work folder", folder, errno);
  }
  return Status::Ok();
}

// Puts a copy of `from` as `name` in `folder` (open as `folderFd`), unless a file with the same
// bytes is there already. The copy is written as a temporary beside it and renamed into place.
Status PutCopy(const std::filesystem::path& from, int folderFd, const std::filesystem::path& folder,
               const std::string& name) {
  const std::string program = ReadAll(from);
  if (program.empty()) return Status::Error("cannot read the program " + Quoted(from));
  const std::filesystem::path to = folder / name;
  std::error_code error;
  if (!std::filesystem::is_symlink(to, error) && ReadAll(to) == program) return Status::Ok();

  Temporary copy = Temporary::File(folderFd, 0700);
  if (!copy.made() || !WriteAll(copy.descriptor(), program)) {
    const int error = errno;
    return Failure("write", folder / copy.name(), error);
  }
  if (!copy.Flush() || !copy.Close() || !copy.PutInPlace(name)) {
    return Failure("put in place", to, errno);
  }
  return Status::Ok();
}

// Puts a symbolic link to `target` as `name` in `folder` (open as `folderFd`), unless one is
// there already. The link is made under a temporary name and renamed into place.
Status PutLink(const std::filesystem::path& target, int folderFd,
               const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path link = folder / name;
  std::error_code error;
  if (std::filesystem::is_symlink(link, error) &&
      std::filesystem::read_symlink(link, error) == target && !error) {
    return Status::Ok();
  }
  Temporary made = Temporary::Link(folderFd, target.string());
  if (!made.made()) {
    const int error = errno;
    return Failure("link", folder / made.name(), error);
  }
  if (!made.PutInPlace(name)) return Failure("put in place", link, errno);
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
  // The folder, closed to others.
  std::error_code error;
  std::filesystem::create_directories(cacheHome, error);
  if (error) return Failure("make the cache folder", cacheHome, error.value());
  const std::filesystem::path folder = cacheHome / kFolderName;
  if (Status s = OwnFolder(folder); !s.ok()) return s;
  const Descriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folderFd.valid()) return Failure("open the work folder", folder, errno);

  // The programs the command file runs from it.
  if (Status s = PutCopy(programFolder / kFlagProgram, folderFd.get(), folder, kFlagProgram);
      !s.ok()) {
    return s;
  }
  if (Status s = PutLink(programFolder / kMesher, folderFd.get(), folder, kMesher); !s.ok()) {
    return s;
  }

  return WorkFolder{folder, "work files in " + folder.string() + " (the program folder " +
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
