// Process folders: named by their process, removed by their object or, once it has ended, by the
// next clean-up.
#include "platform/process_folder.h"

#include <QDir>
#include <charconv>
#include <system_error>

#include "platform/this_process.h"

namespace skyloom {
namespace {

// The random part QTemporaryDir puts in place of its template's XXXXXX.
constexpr std::string_view kRandomPart = "XXXXXX";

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

}  // namespace

ProcessFolder::ProcessFolder(std::string_view prefix)
    : folder_(QDir::tempPath() + "/" +
              QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())) +
              QString::number(ProcessId()) + "-" +
              QString::fromUtf8(kRandomPart.data(), static_cast<qsizetype>(kRandomPart.size()))) {}

std::filesystem::path ProcessFolder::Parent() { return QDir::tempPath().toStdString(); }

void RemoveAbandonedFolders(std::string_view prefix) {
  std::error_code error;
  std::filesystem::directory_iterator entry(ProcessFolder::Parent(), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const int owner = OwnerOf(entry->path().filename().string(), prefix);
    if (owner == 0 || !ProcessHasEnded(owner)) continue;
    std::error_code ignored;
    if (entry->is_directory(ignored)) std::filesystem::remove_all(entry->path(), ignored);
  }
}

}  // namespace skyloom
