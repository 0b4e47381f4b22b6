// waitmark: sets the completion flag, the first byte of wait.tmp in its own program folder,
// to "1", telling Skyloom's wait that the mesher run has ended. Silent on success; after ten
// seconds of failed tries, one line on stderr and a non-zero exit.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Skyloom's poll may hold the file open for a moment (a lock on other systems); a file that
// cannot be opened or written is tried again until this long has passed.
constexpr std::chrono::seconds kGiveUpAfter{10};
constexpr std::chrono::milliseconds kRetryPause{10};

// Opens for reading and writing without shortening, creating the file first when it is missing
// ("ab" creates and never truncates; "r+b" alone would not create).
std::FILE* OpenFlag(const std::filesystem::path& flagFile) {
  std::FILE* stream = std::fopen(flagFile.c_str(), "r+b");
  if (stream != nullptr || errno != ENOENT) return stream;
  if (std::FILE* created = std::fopen(flagFile.c_str(), "ab")) std::fclose(created);
  return std::fopen(flagFile.c_str(), "r+b");
}

// One try: "1" at byte 0, the rest untouched. Returns 0 or the errno of the failure.
int SetFlag(const std::filesystem::path& flagFile) {
  errno = 0;
  std::FILE* stream = OpenFlag(flagFile);
  if (stream == nullptr) return errno != 0 ? errno : EIO;
  const bool written = std::fseek(stream, 0, SEEK_SET) == 0 && std::fputc('1', stream) == '1' &&
                       std::fflush(stream) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!written) return writeError != 0 ? writeError : EIO;
  if (!closed) return errno != 0 ? errno : EIO;
  return 0;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "waitmark: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Fail("cannot find its own program folder: " + error.message());
  const std::filesystem::path flagFile = self.parent_path() / "wait.tmp";

  const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
  for (;;) {
    const int failure = SetFlag(flagFile);
    if (failure == 0) return 0;
    if (std::chrono::steady_clock::now() >= giveUp) {
      return Fail("cannot write " + flagFile.string() + ": " + std::strerror(failure));
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}
