// The command-file starter: turns each line into a quoted shell command and runs them detached.
#include "platform/command_file.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

namespace skyloom {
namespace {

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

// One shell command per non-empty line:
//   if [ -f './prog' ] && [ -x './prog' ]; then './prog' 'arg'...; else 'prog' 'arg'...; fi
// A program that is missing or fails only sets the status; the next line runs regardless.
QByteArray ShellScript(const QByteArray& contents) {
  QByteArray script;
  for (const QByteArray& line : contents.split('\n')) {
    const QList<QByteArray> words = Words(line);
    if (words.isEmpty()) continue;
    QByteArray arguments;
    for (qsizetype i = 1; i < words.size(); ++i) arguments += ' ' + Quoted(words[i]);
    const QByteArray local = Quoted("./" + words[0]);
    script += "if [ -f " + local + " ] && [ -x " + local + " ]; then " + local + arguments +
              "; else " + Quoted(words[0]) + arguments + "; fi\n";
  }
  return script;
}

}  // namespace

bool StartCommandFile(const std::filesystem::path& path,
                      const std::filesystem::path& workingFolder) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray contents = file.readAll();
  if (file.error() != QFileDevice::NoError || contents.contains('\0')) return false;

  QProcess shell;
  shell.setProgram(QStringLiteral("/bin/sh"));
  shell.setArguments({QStringLiteral("-c"), QString::fromLocal8Bit(ShellScript(contents))});
  shell.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
  shell.setStandardInputFile(QProcess::nullDevice());
  shell.setStandardOutputFile(QProcess::nullDevice());
  shell.setStandardErrorFile(QProcess::nullDevice());
  return shell.startDetached();
}

}  // namespace skyloom
