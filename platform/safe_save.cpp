// The safe replacing save: links checked under the rule of platform/shared_paths.h, every later
// step taken relative to the target's folder held open, a private temporary renamed into place;
// and output folders made under the same rule.
#include "platform/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/descriptor.h"
#include "platform/file_writes.h"
#include "platform/shared_paths.h"
#include "platform/signal_watch.h"

namespace skyloom {

namespace fs = std::filesystem;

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
  Result<Descriptor> opened = OpenFolder(folderPath, {});
  if (!opened.ok()) return failed(opened.status().message());
  const Descriptor folder = std::move(opened.value());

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

  // The temporary becomes the file in one step, unless the program has been told to stop since
  // the save began: then nothing is written after that.
  if (SignalWatch::Received() != 0) return failed("not saved: the program was told to stop");
  if (!out.PutInPlace(name)) return discard("put in place");
  return Status::Ok();
}

Status MakeOutputFolder(const fs::path& folder) {
  // The whole path first: nothing is made on the way to a link that is not followed.
  const Result<Resolution> target = ResolveLinks(folder, LinkRule::kProtected);
  if (!target.ok()) return target.status();
  const Result<Descriptor> made = OpenFolder(target->file, {.makeMode = 0777});
  return made.ok() ? Status::Ok() : made.status();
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
