// Choosing the work folder, and making and filling this user's own one.
#include "platform/work_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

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
  return Status::Error("cannot " + what + " " + Quoted(path) + ": " + std::strerror(error));
}

// The whole of a file, or nothing when it cannot be read.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file is written under a temporary name beside its target, unique to this process, and
// renamed over the target: `target` kTemporaryMark pid.
constexpr std::string_view kTemporaryMark = ".new";

std::filesystem::path Beside(const std::filesystem::path& target) {
  return target.string() + std::string(kTemporaryMark) + std::to_string(::getpid());
}

// Removes the temporary files in `folder` that a process which has ended left behind (killed
// between writing and renaming). Those of a running process are left alone.
void RemoveAbandonedTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) continue;
    pid_t owner = 0;
    const char* digits = name.data() + mark + kTemporaryMark.size();
    const auto [end, failed] = std::from_chars(digits, name.data() + name.size(), owner);
    if (failed != std::errc() || end != name.data() + name.size() || owner <= 0) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove(entry->path(), ignored);
  }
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

// Puts a copy of `from` at `to`, unless `to` is already a file with the same bytes.
Status PutCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string program = ReadAll(from);
  if (program.empty()) return Status::Error("cannot read the program " + Quoted(from));
  std::error_code error;
  if (!std::filesystem::is_symlink(to, error) && ReadAll(to) == program) return Status::Ok();

  const std::filesystem::path temporary = Beside(to);
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
  if (file < 0) return Failure("write", temporary, errno);
  std::size_t written = 0;
  while (written < program.size()) {
    const ssize_t n = ::write(file, program.data() + written, program.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int cause = n < 0 ? errno : ENOSPC;
      ::close(file);
      ::unlink(temporary.c_str());
      return Failure("write", temporary, cause);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(file) != 0 || ::rename(temporary.c_str(), to.c_str()) != 0) {
    const int cause = errno;
    ::unlink(temporary.c_str());
    return Failure("put in place", to, cause);
  }
  return Status::Ok();
}

// Puts a symbolic link to `target` at `link`, unless one is already there.
Status PutLink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code error;
  if (std::filesystem::is_symlink(link, error) &&
      std::filesystem::read_symlink(link, error) == target && !error) {
    return Status::Ok();
  }
  const std::filesystem::path temporary = Beside(link);
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) return Failure("link", temporary, errno);
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    const int cause = errno;
    ::unlink(temporary.c_str());
    return Failure("put in place", link, cause);
  }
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
  RemoveAbandonedTemporaries(folder);

  // The programs the command file runs from it.
  if (Status s = PutCopy(programFolder / kFlagProgram, folder / kFlagProgram); !s.ok()) return s;
  if (Status s = PutLink(programFolder / kMesher, folder / kMesher); !s.ok()) return s;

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
