#pragma once
// The environment the program is started in as a child process: this one's, without a
// display, so a run that needs none proves it needs none.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "core/FileNames.h"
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

inline ProgramOutcome RunWithoutDisplay(const QString& program, const QStringList& args,
                                        const QProcessEnvironment& env = EnvironmentWithoutDisplay()) {
  QProcess child;
  child.setProcessEnvironment(env);
  child.setStandardInputFile(QProcess::nullDevice());
  child.start(program, args);
  ProgramOutcome run;
  if (!child.waitForFinished(60000)) return run;
  run.status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.out = child.readAllStandardOutput();
  run.err = child.readAllStandardError();
  return run;
}

// The program's argument and environment vectors for execve, made before a fork (the
// child may only exec): the arguments as their bytes (core/FileNames.h), the
// environment without a display.
struct ExecVectors {
  ExecVectors(const char* program, const QStringList& args) {
    words.push_back(program);
    for (const QString& a : args) words.push_back(EncodeFileName(a).toStdString());
    for (const QString& e : EnvironmentWithoutDisplay().toStringList()) environment.push_back(e.toStdString());
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  ExecVectors(const ExecVectors&) = delete;
  ExecVectors& operator=(const ExecVectors&) = delete;

  std::vector<std::string> words, environment;
  std::vector<char*> argv, envp;
};

}  // namespace corvane::test
