// The program-folder lock and the command-file runs: each line of the file becomes a quoted shell
// command, run by a /bin/sh in a session of its own that reports every line's exit status and
// holds the lock; the starter watches it through two pipes.
#include "platform/command_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include "platform/spawn.h"

namespace skyloom {
namespace {

// Descriptors as the shell sees them, beside standard input, output and error.
constexpr int kStatusFd = 3;  // its process id, then one exit status per line; closed at its end
constexpr int kLockFd = 4;    // the program-folder lock, which every process of the run holds
// The end of the error output that is kept: the programs' messages are one line each.
constexpr std::size_t kErrorOutputBytes = 4096;
// The shell writes its process id as its first act; a start that has not done so by then failed.
constexpr int kStartTimeoutMs = 10000;
// A killed process group ends at once; this bounds the wait should something keep a pipe open.
constexpr int kStopTimeoutMs = 5000;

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

// Everything the shell's process needs.
struct ShellStart {
  std::string folder;
  std::string script;
  int nullDevice;
  int errorOutput;
  int status;
  int lock;
};

// Starts the shell as a child of this process in a session and process group of its own, with
// the descriptors in place and the program folder as working folder. Returns the shell's id, or
// -1 with errno.
pid_t SpawnShell(const ShellStart& start) {
  return Spawn({.program = "/bin/sh",
                .arguments = {"sh", "-c", start.script},
                .descriptors = {{start.nullDevice, STDIN_FILENO},
                                {start.nullDevice, STDOUT_FILENO},
                                {start.errorOutput, STDERR_FILENO},
                                {start.status, kStatusFd},
                                {start.lock, kLockFd}},
                .newSession = true,
                .workingFolder = start.folder});
}

// A started command file, watched through its status pipe and its error output.
class ShellRun : public CommandFileRun {
 public:
  ShellRun(pid_t group, Descriptor status, std::string statusText, Descriptor errorOutput)
      : group_(group),
        status_(std::move(status)),
        statusText_(std::move(statusText)),
        errorOutput_(std::move(errorOutput)) {}
  ~ShellRun() override { Reap(group_); }

  CommandFileState Poll() override {
    if (status_.valid()) {
      const DrainEnd end = Drain(status_.get(), &statusText_);
      // A run whose statuses can no longer be read cannot be watched: it is ended, so that its
      // end is what Poll reports (with the statuses read so far).
      if (end == DrainEnd::kFailed) ::kill(-group_, SIGKILL);
      if (end != DrainEnd::kNothingMore) status_.Reset();
    }
    // After the shell's end every line status is in, and the error output of its programs too;
    // an error output that can no longer be read holds what was read of it.
    if (errorOutput_.valid() &&
        Drain(errorOutput_.get(), &state_.errorOutput) != DrainEnd::kNothingMore) {
      errorOutput_.Reset();
    }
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
  pid_t group_;  // the shell's id, which is its process group's
  Descriptor status_;
  std::string statusText_;
  Descriptor errorOutput_;
  CommandFileState state_;
};

// Waits for the shell's first line, its process id, which shows that it runs the script, and
// returns what followed the line; fails with the reason when the shell ends or times out first.
Result<std::string> AwaitShell(int status) {
  std::string text;
  for (int waited = 0;;) {
    pollfd fd = {status, POLLIN, 0};
    constexpr int kSliceMs = 10;
    if (::poll(&fd, 1, kSliceMs) == 0 && (waited += kSliceMs) >= kStartTimeoutMs) {
      return Status::Error(Reason(ETIMEDOUT));
    }
    const DrainEnd end = Drain(status, &text);
    if (text.find('\n') != std::string::npos) break;
    if (end == DrainEnd::kEnded) return Status::Error(Reason(ECHILD));
    if (end == DrainEnd::kFailed) return Status::Error(Reason(errno));
  }
  return text.substr(text.find('\n') + 1);
}

// Waits for the shell's first line; a shell that does not get that far is ended.
Result<std::unique_ptr<CommandFileRun>> WatchShell(pid_t shell, Descriptor statusRead,
                                                   Descriptor errorRead, const std::string& what) {
  ::fcntl(statusRead.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(errorRead.get(), F_SETFL, O_NONBLOCK);
  Result<std::string> rest = AwaitShell(statusRead.get());
  if (!rest.ok()) {
    ::kill(-shell, SIGKILL);
    Reap(shell);
    return Status::Error("Could not start " + what + ": " + rest.status().message());
  }
  return std::unique_ptr<CommandFileRun>(std::make_unique<ShellRun>(
      shell, std::move(statusRead), std::move(rest.value()), std::move(errorRead)));
}

class ShellFolderLock : public FolderLock {
 public:
  ShellFolderLock(std::filesystem::path folder, Descriptor lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}

  Result<std::unique_ptr<CommandFileRun>> StartCommandFile(
      const std::filesystem::path& commandFile) override {
    const std::string what = "the command file " + commandFile.string();
    QFile file(QString::fromStdString(commandFile.string()));
    if (!file.open(QIODevice::ReadOnly)) {
      return Status::Error("Could not read " + what + ": " + file.errorString().toStdString());
    }
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      return Status::Error("Could not read " + what + ": " + file.errorString().toStdString());
    }
    if (contents.contains('\0')) {
      return Status::Error("Could not start " + what + ": it holds a NUL byte");
    }

    Pipe statusPipe = MakePipe();
    Pipe errorPipe = statusPipe.read.valid() ? MakePipe() : Pipe{};
    Descriptor nullDevice = errorPipe.read.valid() ? NullDevice() : Descriptor();
    if (!nullDevice.valid()) {
      return Status::Error("Could not start " + what + ": " + Reason(errno));
    }

    const QByteArray script = ShellScript(contents);
    const ShellStart start{folder_.string(),       std::string(script.constData(), script.size()),
                           nullDevice.get(),       errorPipe.write.get(),
                           statusPipe.write.get(), lock_.get()};
    const pid_t shell = SpawnShell(start);
    const int spawnError = errno;
    // Only the command file's processes keep the write ends, so that the pipes end with them.
    statusPipe.write.Reset();
    errorPipe.write.Reset();
    if (shell < 0) {
      return Status::Error("Could not start " + what + ": " + Reason(spawnError));
    }
    return WatchShell(shell, std::move(statusPipe.read), std::move(errorPipe.read), what);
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
