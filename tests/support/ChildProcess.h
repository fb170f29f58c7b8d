#pragma once
// The environment the program is started in as a child process: this one's, without a
// display, so a run that needs none proves it needs none.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvane::test {

inline QProcessEnvironment EnvironmentWithoutDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  return env;
}

// A run of `program` with `args`, its standard input empty, without a display: its exit
// status (-1 when it did not end within a minute or crashed) and what it wrote.
struct ProgramOutcome {
  int status = -1;
  QByteArray out, err;
};

inline ProgramOutcome RunWithoutDisplay(const QString& program, const QStringList& args) {
  QProcess child;
  child.setProcessEnvironment(EnvironmentWithoutDisplay());
  child.setStandardInputFile(QProcess::nullDevice());
  child.start(program, args);
  ProgramOutcome run;
  if (!child.waitForFinished(60000)) return run;
  run.status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.out = child.readAllStandardOutput();
  run.err = child.readAllStandardError();
  return run;
}

}  // namespace corvane::test
