// A file system of its own for a test: a small tmpfs mounted on a scratch folder, so that a test
// can fill a disk for real or work across two file systems. Mounting needs root (as CI runs);
// elsewhere the test using it is skipped.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/support/scratch_folder.h"

namespace skyloom::testing {

class SmallFileSystem {
 public:
  // Mounts a tmpfs of `bytes` on a new scratch folder; mounted() tells whether it worked.
  explicit SmallFileSystem(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) reason_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  // Why the mount failed.
  const std::string& reason() const { return reason_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

  // Fills the file system with one file until no byte more fits.
  void Fill() const {
    std::ofstream filler(folder_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    filler.clear();
    for (;;) {
      filler.put('f');
      if (!filler.flush()) break;
    }
  }

 private:
  ScratchFolder folder_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace skyloom::testing
