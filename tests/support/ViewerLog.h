#pragma once
// A small sample log of two segments (1000 then 4000 lux range), the first eleven rows
// warm-up, for the log viewer's window tests.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace corvane::test {

inline QString ViewerLog(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("walk.csv"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return path;
  f.write("index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board\r\n");
  for (int i = 0; i < 200; ++i)
    f.write(QStringLiteral("%1,%2.000,%3,%3,lux,%4,als,%5,16,10,\r\n")
                .arg(i)
                .arg(i * 10)
                .arg(400 + i % 7)
                .arg(i < 11 ? QStringLiteral("warm-up") : QStringLiteral("ok"))
                .arg(i < 100 ? 1000 : 4000)
                .toLatin1());
  return path;
}

}  // namespace corvane::test
