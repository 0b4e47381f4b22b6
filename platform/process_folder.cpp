// Process folders: named by their process, filled with links or copies, removed by their object
// or, once it has ended, by the next clean-up, which takes only this user's own.
#include "platform/process_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file_writes.h"
#include "platform/this_process.h"

namespace skyloom {
namespace {

// The random part QTemporaryDir puts in place of its template's XXXXXX.
constexpr std::string_view kRandomPart = "XXXXXX";

// The block a copy reads at a time.
constexpr std::size_t kCopyBlock = 1 << 16;

// The owner's process id from a folder's name after `prefix`, or 0 when the name is not one.
int OwnerOf(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  int owner = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
  const std::string_view rest(end, name.data() + name.size() - end);
  if (error != std::errc() || owner <= 0 || rest.size() != 1 + kRandomPart.size() ||
      rest[0] != '-') {
    return 0;
  }
  return owner;
}

// The names in the folder open as `folder`, but "." and "..".
std::vector<std::string> NamesIn(int folder) {
  std::vector<std::string> names;
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(entries);
  return names;
}

// Removes everything in the folder open as `folder`, each folder in it through a descriptor of
// its own, so that no link is followed out of it.
void RemoveContents(int folder) {
  for (const std::string& name : NamesIn(folder)) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
    const Descriptor inner(
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid()) continue;
    RemoveContents(inner.get());
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

// Copies the regular file open as `from` to `name` in `folder`, made exclusively with its
// permission bits; false with errno set.
bool CopyInto(int from, int folder, const std::string& name) {
  struct stat source;
  if (::fstat(from, &source) != 0) return false;
  Descriptor to(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         source.st_mode & 0777));
  if (!to.valid()) return false;
  std::vector<char> block(kCopyBlock);
  bool copied = true;
  for (;;) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    if (!WriteAll(to.get(), {block.data(), static_cast<std::size_t>(got)})) {
      copied = false;
      break;
    }
  }
  if (copied && to.Close()) return true;
  const int error = errno;
  ::unlinkat(folder, name.c_str(), 0);
  errno = error;
  return false;
}

}  // namespace

ProcessFolder::ProcessFolder(std::string_view prefix)
    : folder_(QDir::tempPath() + "/" +
              QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())) +
              QString::number(ProcessId()) + "-" +
              QString::fromUtf8(kRandomPart.data(), static_cast<qsizetype>(kRandomPart.size()))) {}

Status ProcessFolder::PutFile(const std::filesystem::path& from) const {
  const auto failed = [&](int error) {
    return Status::Error("cannot put " + from.string() + " in the private work folder " +
                         path().string() + ": " + Reason(error));
  };
  const Descriptor folder(::open(path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return failed(errno);
  const std::string name = from.filename().string();
  if (::linkat(AT_FDCWD, from.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return Status::Ok();
  const Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid() || !CopyInto(source.get(), folder.get(), name)) return failed(errno);
  return Status::Ok();
}

std::filesystem::path ProcessFolder::Parent() { return QDir::tempPath().toStdString(); }

void RemoveAbandonedFolders(std::string_view prefix) {
  const Descriptor parent(
      ::open(ProcessFolder::Parent().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return;
  for (const std::string& name : NamesIn(parent.get())) {
    const int owner = OwnerOf(name, prefix);
    if (owner == 0 || !ProcessHasEnded(owner)) continue;
    // Only a real folder of this user's own, held open as it is checked and emptied.
    const Descriptor folder(
        ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid()) {
      continue;
    }
    RemoveContents(folder.get());
    ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace skyloom
