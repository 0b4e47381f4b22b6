// Private work folders: a temporary folder with its own terra and waitmark.exe.
#include "batch/private_folder.h"

#include <QDir>
#include <system_error>

namespace skyloom {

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
