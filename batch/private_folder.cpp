// Private work folders: a temporary folder with its own terra and waitmark.exe.
#include "batch/private_folder.h"

#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <string>
#include <string_view>
#include <system_error>

namespace skyloom {
namespace {

// Private folders are named kPrefix, the owner's process id, "-" and six random characters.
constexpr std::string_view kPrefix = "skyloom-batch-";

QString FolderTemplate() {
  return QDir::tempPath() + "/" + QString::fromUtf8(kPrefix.data(), kPrefix.size()) +
         QString::number(::getpid()) + "-XXXXXX";
}

// The owner's process id from a private folder's name, or 0 when the name is not one.
pid_t OwnerOf(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  name.remove_prefix(kPrefix.size());
  pid_t owner = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
  const std::string_view rest(end, name.data() + name.size() - end);
  if (error != std::errc() || owner <= 0 || rest.size() != 7 || rest[0] != '-') return 0;
  return owner;
}

}  // namespace

PrivateFolder::PrivateFolder() : folder_(FolderTemplate()) {}

void RemoveAbandonedPrivateFolders() {
  std::error_code error;
  std::filesystem::directory_iterator entry(QDir::tempPath().toStdString(), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const pid_t owner = OwnerOf(entry->path().filename().string());
    // Only an owner that no longer exists has abandoned its folder; a process of another user
    // (EPERM) is alive, and that user's folders are not ours to remove anyway.
    if (owner == 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (entry->is_directory(ignored)) std::filesystem::remove_all(entry->path(), ignored);
  }
}

Status PrivateFolder::Create(const std::filesystem::path& programFolder) {
  if (!folder_.isValid()) {
    return Status::Error("cannot make a private work folder in " + QDir::tempPath().toStdString() +
                         ": " + folder_.errorString().toStdString());
  }
  for (const char* program : {"terra", "waitmark.exe"}) {
    const std::filesystem::path from = programFolder / program;
    const std::filesystem::path to = path() / program;
    std::error_code error;
    std::filesystem::create_hard_link(from, to, error);
    if (error) std::filesystem::copy_file(from, to, error);
    if (error) {
      return Status::Error("cannot put " + from.string() + " in the private work folder " +
                           path().string() + ": " + error.message());
    }
  }
  return Status::Ok();
}

std::filesystem::path PrivateFolder::path() const { return folder_.path().toStdString(); }

}  // namespace skyloom
