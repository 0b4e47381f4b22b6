// Work files are written whole through one C stream, so every failure reports errno's reason.
#include "mesh/work_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace skyloom {
namespace {

Status Failure(const char* what, const std::filesystem::path& file, int error) {
  return Status::Error(std::string("Could not ") + what + " the file " + file.string() + ": " +
                       std::strerror(error));
}

}  // namespace

Status WriteWorkFile(const std::filesystem::path& file, std::string_view bytes) {
  errno = 0;
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) return Failure("create", file, errno);

  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
                       std::fflush(stream) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!written) return Failure("write", file, writeError);
  if (!closed) return Failure("write", file, errno);
  return Status::Ok();
}

}  // namespace skyloom
