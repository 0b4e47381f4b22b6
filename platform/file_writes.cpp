// The write loop, and temporaries: named, made exclusively, cleared away once their owner has
// ended, renamed into place.
#include "platform/file_writes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <utility>

#include "platform/this_process.h"

namespace skyloom {
namespace {

// The parts of a temporary's name around its owner's process id and the random part.
constexpr std::string_view kTemporaryPrefix = ".skyloom-save-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLength = 10;  // 62^10 names: far beyond guessing
constexpr std::string_view kNameLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Random names tried before giving up; a second clash would take someone who can read our random
// numbers.
constexpr int kTemporaryNameTries = 10;

// The process id in a temporary's name, or 0 when `name` is not one.
int OwnerOfTemporary(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  int owner = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
  const std::string_view rest(end, name.data() + name.size() - end);
  if (error != std::errc() || owner <= 0 || rest.size() != 1 + kRandomLength || rest[0] != '-' ||
      rest.find_first_not_of(kNameLetters, 1) != std::string_view::npos) {
    return 0;
  }
  return owner;
}

// Removes from `folder` this user's temporaries (files or links, never followed) whose process
// has ended: a writer killed before its rename.
void RemoveAbandonedTemporaries(int folder) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const int owner = OwnerOfTemporary(entry->d_name);
    if (owner == 0 || owner == ProcessId()) continue;
    struct stat file;
    if (::fstatat(folder, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(S_ISREG(file.st_mode) || S_ISLNK(file.st_mode)) || file.st_uid != ::geteuid()) {
      continue;
    }
    if (ProcessHasEnded(owner)) ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(entries);
}

// A fresh temporary name for this process; empty with errno set when no random bytes came.
std::string NewTemporaryName() {
  unsigned char random[kRandomLength];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
  std::string name = std::string(kTemporaryPrefix) + std::to_string(ProcessId()) + "-";
  for (const unsigned char byte : random) name.push_back(kNameLetters[byte % kNameLetters.size()]);
  return name.append(kTemporarySuffix);
}

// Tries fresh names in `folder` until `make` (given a name) makes something under one that did
// not exist: whatever `make` returns is true on success. The last name tried goes to `name`.
template <typename Make>
bool MakeExclusively(int folder, std::string* name, Make make) {
  RemoveAbandonedTemporaries(folder);
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    std::string tried = NewTemporaryName();
    if (tried.empty()) return false;
    *name = std::move(tried);
    if (make(*name)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

Temporary Temporary::File(int folder, unsigned mode) {
  std::string name;
  Descriptor file;
  const bool made = MakeExclusively(folder, &name, [&](const std::string& tried) {
    file.Reset(::openat(folder, tried.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        mode));
    return file.valid();
  });
  return Temporary(folder, std::move(name), std::move(file), made);
}

Temporary Temporary::Link(int folder, const std::string& target) {
  std::string name;
  const bool made = MakeExclusively(folder, &name, [&](const std::string& tried) {
    return ::symlinkat(target.c_str(), folder, tried.c_str()) == 0;
  });
  return Temporary(folder, std::move(name), Descriptor(), made);
}

Temporary::Temporary(int folder, std::string name, Descriptor file, bool made)
    : folder_(folder), name_(std::move(name)), file_(std::move(file)), made_(made) {}

Temporary::Temporary(Temporary&& other) noexcept
    : folder_(other.folder_),
      name_(std::move(other.name_)),
      file_(std::move(other.file_)),
      made_(std::exchange(other.made_, false)),
      placed_(other.placed_) {}

Temporary::~Temporary() {
  if (!made_ || placed_) return;
  const int saved = errno;  // a caller may still be reading why a step failed
  file_.Reset();
  ::unlinkat(folder_, name_.c_str(), 0);
  errno = saved;
}

bool Temporary::Flush() { return ::fsync(file_.get()) == 0; }

bool Temporary::Close() { return file_.Close(); }

bool Temporary::PutInPlace(const std::string& target) {
  if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return false;
  placed_ = true;
  return true;
}

}  // namespace skyloom
