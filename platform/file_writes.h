// Writing files: the one write loop, and the one way a file is replaced, through a temporary file
// beside it that is renamed over it.
//
// A temporary is named
//     .skyloom-save-<process id>-<10 random letters and digits>.tmp
// and created exclusively in the target's folder (never through a link, never a name that exists):
// the process id tells a later writer whether its owner still runs, the random part keeps the name
// from being guessed and planted in advance. Its owner writes it, flushes it to the disk, closes it
// and renames it over the target, so that the target changes in one step. A failure at any step
// leaves the target whole, and the temporary goes with its object. An owner killed before the
// rename leaves its temporary behind: making the next temporary in that folder removes every
// temporary there of this user's (a file or a link) whose process has ended. Another user's files
// and the temporaries of running processes stay.
#pragma once

#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace skyloom {

// Writes all of `bytes` to `fd`, again after a write that a signal interrupted and on from where
// a short write stopped; false with errno set when a write fails (a full disk, a quota, a
// file-size limit, a pipe whose reader has gone), ENOSPC when one writes nothing.
bool WriteAll(int fd, std::string_view bytes);

// A temporary beside a target, from its exclusive creation until it is put in place or goes.
// `folder` is a descriptor of the folder (O_PATH will do) that outlives the object.
class Temporary {
 public:
  // A new empty regular file with permission bits `mode` less the umask, open for writing.
  static Temporary File(int folder, unsigned mode);
  // A new symbolic link to `target`.
  static Temporary Link(int folder, const std::string& target);

  Temporary(Temporary&& other) noexcept;
  Temporary& operator=(Temporary&&) = delete;
  // Removes the temporary unless it has been put in place.
  ~Temporary();

  // False when none could be made; errno says why.
  bool made() const { return made_; }
  // Its name in the folder; when none could be made, the last name tried.
  const std::string& name() const { return name_; }
  // The file, open for writing; -1 for a link or once closed.
  int descriptor() const { return file_.get(); }

  // Flushes the file to the disk; false with errno set.
  bool Flush();
  // Closes the file; false with errno set (a delayed write error).
  bool Close();
  // Renames the temporary over `target`, a name in the same folder; false with errno set. Once
  // done the temporary is the target and is no longer removed.
  bool PutInPlace(const std::string& target);

 private:
  Temporary(int folder, std::string name, Descriptor file, bool made);

  int folder_;
  std::string name_;
  Descriptor file_;
  bool made_;
  bool placed_ = false;
};

}  // namespace skyloom
