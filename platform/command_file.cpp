// The program-folder lock and the command-file runs: each line of the file becomes a quoted shell
// command, run by a /bin/sh in a session of its own that reports every line's exit status and
// holds the lock; the starter watches it through two pipes.
#include "platform/command_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

extern char** environ;

namespace skyloom {
namespace {

// Descriptors as the shell sees them, beside standard input, output and error.
constexpr int kStatusFd = 3;  // its process id, then one exit status per line; closed at its end
constexpr int kLockFd = 4;    // the program-folder lock, which every process of the run holds
// The parent's descriptors are moved at least this high before the fork, so that no dup2 in the
// child overwrites one it still has to copy, and every dup2 makes a copy that outlives exec.
constexpr int kFirstHighFd = 10;
// The end of the error output that is kept: the programs' messages are one line each.
constexpr std::size_t kErrorOutputBytes = 4096;
// The shell writes its process id as its first act; a start that has not done so by then failed.
constexpr int kStartTimeoutMs = 10000;
// A killed process group ends at once; this bounds the wait should something keep a pipe open.
constexpr int kStopTimeoutMs = 5000;
// What the child writes in place of a process id when it cannot run the shell: "E" and errno.
constexpr char kStartErrorMark = 'E';

// A file descriptor owned by one object and closed with it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// `fd` moved to a number of at least kFirstHighFd, closed on exec.
Descriptor High(int fd) {
  Descriptor original(fd);
  return Descriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstHighFd));
}

std::string Reason(int error) { return std::strerror(error); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// 'word' with every embedded quote closed, escaped and reopened: it's -> 'it'\''s'.
QByteArray Quoted(const QByteArray& word) {
  QByteArray quoted = word;
  quoted.replace('\'', "'\\''");
  return '\'' + quoted + '\'';
}

QList<QByteArray> Words(QByteArray line) {
  while (!line.isEmpty() && (line.endsWith('\r') || IsBlank(line.back()))) line.chop(1);
  QList<QByteArray> words;
  QByteArray word;
  for (char c : line) {
    if (!IsBlank(c)) {
      word += c;
    } else if (!word.isEmpty()) {
      words += word;
      word.clear();
    }
  }
  if (!word.isEmpty()) words += word;
  return words;
}

// The shell first ignores SIGPIPE (so that a program writing its error output after the starter
// gave the run up fails that write instead of dying; the programs inherit it) and reports its
// process id. Then one command per non-empty line, its status reported after it:
//   if [ -f './prog' ] && [ -x './prog' ]; then './prog' 'arg'... 3>&-;
//   else 'prog' 'arg'... 3>&-; fi; echo $? >&3
// A program that is missing or fails only sets the status; the next line runs regardless. The
// programs do not get the status pipe, so its end is the shell's end.
QByteArray ShellScript(const QByteArray& contents) {
  QByteArray script = "trap '' PIPE\necho $$ >&3\n";
  for (const QByteArray& line : contents.split('\n')) {
    const QList<QByteArray> words = Words(line);
    if (words.isEmpty()) continue;
    QByteArray arguments;
    for (qsizetype i = 1; i < words.size(); ++i) arguments += ' ' + Quoted(words[i]);
    const QByteArray local = Quoted("./" + words[0]);
    script += "if [ -f " + local + " ] && [ -x " + local + " ]; then " + local + arguments +
              " 3>&-; else " + Quoted(words[0]) + arguments + " 3>&-; fi; echo $? >&3\n";
  }
  return script;
}

// Everything the shell's process needs, made before the fork: between fork and exec only
// async-signal-safe calls are allowed.
struct ShellStart {
  std::string folder;
  std::string script;
  int nullDevice;
  int errorOutput;
  int status;
  int lock;
  sigset_t noSignals;
};

// In the shell's process: a session and process group of its own, the descriptors in place,
// every other one closed, the folder, the shell. Writes "E" and errno to the status pipe when
// anything fails.
[[noreturn]] void RunShell(const ShellStart& start) {
  ::setsid();
  ::sigprocmask(SIG_SETMASK, &start.noSignals, nullptr);
  const bool placed = ::dup2(start.nullDevice, STDIN_FILENO) >= 0 &&
                      ::dup2(start.nullDevice, STDOUT_FILENO) >= 0 &&
                      ::dup2(start.errorOutput, STDERR_FILENO) >= 0 &&
                      ::dup2(start.status, kStatusFd) >= 0 && ::dup2(start.lock, kLockFd) >= 0;
  if (placed) {
    ::close_range(kLockFd + 1, ~0U, 0);
    if (::chdir(start.folder.c_str()) == 0) {
      char shell[] = "sh";
      char option[] = "-c";
      char* arguments[] = {shell, option, const_cast<char*>(start.script.c_str()), nullptr};
      ::execve("/bin/sh", arguments, environ);
    }
  }
  // "E" and the digits of errno, written without the formatting functions.
  char message[16];
  int length = 0;
  message[length++] = kStartErrorMark;
  char digits[12];
  int count = 0;
  for (int error = errno; count == 0 || error > 0; error /= 10) digits[count++] = '0' + error % 10;
  while (count > 0) message[length++] = digits[--count];
  message[length++] = '\n';
  const int fd = placed ? kStatusFd : start.status;
  [[maybe_unused]] const ssize_t written = ::write(fd, message, length);
  ::_exit(127);
}

// Reads what `fd` holds now without blocking; false once its writers have all closed it.
bool Drain(int fd, std::string* into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into->append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0;  // EAGAIN: writers remain; 0: the end
  }
}

// A started command file, watched through its status pipe and its error output.
class ShellRun : public CommandFileRun {
 public:
  ShellRun(pid_t group, Descriptor status, std::string statusText, Descriptor errorOutput)
      : group_(group),
        status_(std::move(status)),
        statusText_(std::move(statusText)),
        errorOutput_(std::move(errorOutput)) {}

  CommandFileState Poll() override {
    if (status_.valid() && !Drain(status_.get(), &statusText_)) status_.Reset();
    // After the shell's end every line status is in, and the error output of its programs too.
    if (errorOutput_.valid() && !Drain(errorOutput_.get(), &state_.errorOutput))
      errorOutput_.Reset();
    if (state_.errorOutput.size() > kErrorOutputBytes) {
      state_.errorOutput.erase(0, state_.errorOutput.size() - kErrorOutputBytes);
    }
    for (std::size_t end; (end = statusText_.find('\n')) != std::string::npos;) {
      state_.lineStatuses.push_back(std::atoi(statusText_.substr(0, end).c_str()));
      statusText_.erase(0, end + 1);
    }
    state_.ended = !status_.valid();
    return state_;
  }

  void Stop() override {
    if (status_.valid()) ::kill(-group_, SIGKILL);
    // Every process of the group holds the error output: both pipes end once all have ended.
    for (int waited = 0; (status_.valid() || errorOutput_.valid()) && waited < kStopTimeoutMs;) {
      pollfd fds[2] = {{status_.get(), POLLIN, 0}, {errorOutput_.get(), POLLIN, 0}};
      constexpr int kSliceMs = 10;
      ::poll(fds, 2, kSliceMs);
      waited += kSliceMs;
      Poll();
    }
  }

 private:
  pid_t group_;
  Descriptor status_;
  std::string statusText_;
  Descriptor errorOutput_;
  CommandFileState state_;
};

// Reads the shell's first line: its process id, or "E" and the errno of a failed start.
// Returns the id, or -1 with `error` set.
pid_t ReadShellId(int status, std::string* rest, int* error) {
  std::string text;
  for (int waited = 0; text.find('\n') == std::string::npos;) {
    pollfd fd = {status, POLLIN, 0};
    constexpr int kSliceMs = 10;
    if (::poll(&fd, 1, kSliceMs) == 0 && (waited += kSliceMs) >= kStartTimeoutMs) {
      *error = ETIMEDOUT;
      return -1;
    }
    if (!Drain(status, &text) && text.find('\n') == std::string::npos) {
      *error = ECHILD;
      return -1;
    }
  }
  const std::size_t end = text.find('\n');
  *rest = text.substr(end + 1);
  if (text[0] == kStartErrorMark) {
    *error = std::atoi(text.c_str() + 1);
    return -1;
  }
  return static_cast<pid_t>(std::atol(text.c_str()));
}

// Starts the shell through a middle process that ends at once, so that the shell is nobody's
// child to wait for and never lingers as a zombie. Returns the middle process's id, or -1.
pid_t ForkShell(const ShellStart& start) {
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t shell = ::fork();
    if (shell == 0) RunShell(start);
    ::_exit(shell < 0 ? 1 : 0);
  }
  return middle;
}

// Waits for the middle process, then for the shell's first line.
std::unique_ptr<CommandFileRun> WatchShell(pid_t middle, Descriptor statusRead,
                                           Descriptor errorRead, Status* status,
                                           const std::string& what) {
  int middleStatus = 0;
  while (::waitpid(middle, &middleStatus, 0) < 0 && errno == EINTR) {
  }
  ::fcntl(statusRead.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(errorRead.get(), F_SETFL, O_NONBLOCK);
  std::string rest;
  int error = 0;
  const pid_t shell = ReadShellId(statusRead.get(), &rest, &error);
  if (shell <= 0) {
    *status = Status::Error("Could not start " + what + ": " + Reason(error));
    return nullptr;
  }
  return std::make_unique<ShellRun>(shell, std::move(statusRead), std::move(rest),
                                    std::move(errorRead));
}

class ShellFolderLock : public FolderLock {
 public:
  ShellFolderLock(std::filesystem::path folder, Descriptor lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}

  std::unique_ptr<CommandFileRun> StartCommandFile(const std::filesystem::path& commandFile,
                                                   Status* status) override {
    const std::string what = "the command file " + commandFile.string();
    QFile file(QString::fromStdString(commandFile.string()));
    if (!file.open(QIODevice::ReadOnly)) {
      *status = Status::Error("Could not read " + what + ": " + file.errorString().toStdString());
      return nullptr;
    }
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      *status = Status::Error("Could not read " + what + ": " + file.errorString().toStdString());
      return nullptr;
    }
    if (contents.contains('\0')) {
      *status = Status::Error("Could not start " + what + ": it holds a NUL byte");
      return nullptr;
    }

    int statusPipe[2];
    int errorPipe[2];
    if (::pipe2(statusPipe, O_CLOEXEC) != 0) {
      *status = Status::Error("Could not start " + what + ": " + Reason(errno));
      return nullptr;
    }
    Descriptor statusRead = High(statusPipe[0]), statusWrite = High(statusPipe[1]);
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
      *status = Status::Error("Could not start " + what + ": " + Reason(errno));
      return nullptr;
    }
    Descriptor errorRead = High(errorPipe[0]), errorWrite = High(errorPipe[1]);
    Descriptor nullDevice = High(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!statusRead.valid() || !statusWrite.valid() || !errorRead.valid() || !errorWrite.valid() ||
        !nullDevice.valid()) {
      *status = Status::Error("Could not start " + what + ": " + Reason(errno));
      return nullptr;
    }

    const QByteArray script = ShellScript(contents);
    ShellStart start{folder_.string(),
                     std::string(script.constData(), script.size()),
                     nullDevice.get(),
                     errorWrite.get(),
                     statusWrite.get(),
                     lock_.get(),
                     {}};
    sigemptyset(&start.noSignals);
    const pid_t middle = ForkShell(start);
    const int forkError = errno;
    // Only the command file's processes keep the write ends, so that the pipes end with them.
    statusWrite.Reset();
    errorWrite.Reset();
    if (middle < 0) {
      *status = Status::Error("Could not start " + what + ": " + Reason(forkError));
      return nullptr;
    }
    return WatchShell(middle, std::move(statusRead), std::move(errorRead), status, what);
  }

 private:
  std::filesystem::path folder_;
  Descriptor lock_;
};

class SystemFolderProcesses : public FolderProcesses {
 public:
  LockAttempt TryLock(const std::filesystem::path& programFolder) override {
    const std::filesystem::path file = programFolder / kLockFileName;
    Descriptor lock = High(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!lock.valid()) {
      return {nullptr, Status::Error("Could not open the lock file " + file.string() + ": " +
                                     Reason(errno))};
    }
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return {};
      if (errno != EINTR) {
        return {nullptr, Status::Error("Could not lock " + file.string() + ": " + Reason(errno))};
      }
    }
    return {std::make_unique<ShellFolderLock>(programFolder, std::move(lock))};
  }
};

}  // namespace

FolderProcesses& SystemProcesses() {
  static SystemFolderProcesses processes;
  return processes;
}

}  // namespace skyloom
