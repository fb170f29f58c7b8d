#pragma once
// The failing-calls library (FailingCalls.cpp) put into a program's environment: the
// program then finds the chosen calls failing on the chosen files.
#include <QProcessEnvironment>
#include <QString>

#include "support/OtherUser.h"

namespace corvane::test {

struct FailingCalls {
  QString path;       // shell pattern for the failing descriptors' names
  QString fdatasync;  // errno name, or empty
  QString close;      // errno name, or empty
  QString write;      // errno name, "short", or empty
  long long after = 0;
};

// The library, where any user may read it (a test may start the program as another user).
inline QString FailingCallsLibrary() {
  static const QString copy = CopyAnyoneMayRun(QStringLiteral(CORVANE_FAILING_CALLS_LIBRARY));
  return copy;
}

// The library preloaded, failing nothing yet.
inline void PreloadFailingCalls(QProcessEnvironment& env) {
  QString preload = FailingCallsLibrary();
  if (const QString before = env.value(QStringLiteral("LD_PRELOAD")); !before.isEmpty()) preload += ':' + before;
  env.insert(QStringLiteral("LD_PRELOAD"), preload);
  // A sanitized program wants its runtime first among the libraries; the failing calls
  // pass every call on to it, so the order does not matter here.
  QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  if (!asan.contains(QLatin1String("verify_asan_link_order"))) {
    if (!asan.isEmpty()) asan += ':';
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("verify_asan_link_order=0"));
  }
}

inline void AddFailingCalls(QProcessEnvironment& env, const FailingCalls& calls) {
  PreloadFailingCalls(env);
  env.insert(QStringLiteral("FAILING_CALLS_PATH"), calls.path);
  const auto put = [&](const char* name, const QString& value) {
    if (value.isEmpty())
      env.remove(QString::fromLatin1(name));
    else
      env.insert(QString::fromLatin1(name), value);
  };
  put("FAILING_CALLS_FDATASYNC", calls.fdatasync);
  put("FAILING_CALLS_CLOSE", calls.close);
  put("FAILING_CALLS_WRITE", calls.write);
  env.insert(QStringLiteral("FAILING_CALLS_AFTER"), QString::number(calls.after));
}

// Making a netlink socket fails with `errnoName` (the USB library cannot start).
inline void AddRefusedDeviceNotices(QProcessEnvironment& env, const QString& errnoName) {
  PreloadFailingCalls(env);
  env.insert(QStringLiteral("FAILING_CALLS_NETLINK"), errnoName);
}

}  // namespace corvane::test
