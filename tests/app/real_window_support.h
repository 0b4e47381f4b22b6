// Shared by the real-window tests: running a driving script under a fresh X server, and the facts
// file it leaves (key=value lines).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace skyloom::testing {

// The facts of `file`, by key; empty when the file is missing.
inline QMap<QString, QString> ReadFacts(const QString& file) {
  QMap<QString, QString> facts;
  QFile in(file);
  if (in.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : in.readAll().split('\n')) {
      const qsizetype equals = line.indexOf('=');
      if (equals > 0)
        facts[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
  }
  return facts;
}

// Runs bash tests/app/SCRIPT with `arguments` inside in_x_server.sh, passing its output on, and
// returns the facts it left in `artefacts`/facts.txt. A run that does not end within `timeoutMs`
// (it is then killed) or ends with a failure fails the test.
inline QMap<QString, QString> DriveInXServer(const QString& script, const QStringList& arguments,
                                             const QString& artefacts, int timeoutMs = 100000) {
  QProcess run;
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  run.start("bash", QStringList{SKYLOOM_SOURCE_DIR "/tests/app/in_x_server.sh", "bash",
                                SKYLOOM_SOURCE_DIR "/tests/app/" + script} +
                        arguments);
  EXPECT_TRUE(run.waitForFinished(timeoutMs)) << "the real window run did not finish";
  if (run.state() != QProcess::NotRunning) run.kill();
  EXPECT_EQ(run.exitCode(), 0);
  return ReadFacts(artefacts + "/facts.txt");
}

}  // namespace skyloom::testing
