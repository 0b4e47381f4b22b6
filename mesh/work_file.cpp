// Work files are written whole through one C stream, so every failure reports errno's reason.
#include "mesh/work_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace skyloom {
namespace {

Status Failure(const char* what, const std::filesystem::path& file, int error) {
  return Status::Error(std::string("Could not ") + what + " the file " + file.string() + ": " +
                       std::strerror(error));
}

}  // namespace

Status WriteWorkFile(const std::filesystem::path& file, std::string_view bytes) {
  // An existing file is written over where it stands ("r+b" neither creates nor shortens it):
  // its pages are reused, where shortening it to nothing first would free them all to be taken
  // afresh for the same bytes. "wb" creates a missing file.
  errno = 0;
  std::FILE* stream = std::fopen(file.c_str(), "r+b");
  if (stream == nullptr && errno == ENOENT) stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) return Failure("create", file, errno);

  long before = 0;  // the older file's length
  const bool written = std::fseek(stream, 0, SEEK_END) == 0 && (before = std::ftell(stream)) >= 0 &&
                       std::fseek(stream, 0, SEEK_SET) == 0 &&
                       std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
                       std::fflush(stream) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!written) return Failure("write", file, writeError);
  if (!closed) return Failure("write", file, errno);
  // What is left of a longer older file goes.
  if (static_cast<unsigned long>(before) > bytes.size()) {
    std::error_code error;
    std::filesystem::resize_file(file, bytes.size(), error);
    if (error) return Failure("write", file, error.value());
  }
  return Status::Ok();
}

}  // namespace skyloom
