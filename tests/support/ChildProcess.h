#pragma once
// The environment the program is started in as a child process: this one's, without a
// display, so a run that needs none proves it needs none.
#include <QProcessEnvironment>
#include <QString>

namespace corvane::test {

inline QProcessEnvironment EnvironmentWithoutDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  return env;
}

}  // namespace corvane::test
