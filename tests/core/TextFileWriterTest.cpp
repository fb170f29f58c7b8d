#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/TextFileWriter.h"

using namespace corvane;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TextWriteResult WriteLines(const QString& path, bool append, const QStringList& lines) {
  return WriteTextFile(path, append, [&](QIODevice& out) {
    for (const QString& line : lines)
      if (!WriteLine(out, line)) return false;
    return true;
  });
}

}  // namespace

TEST(TextFileWriter, ReplaceWritesCrLfLinesAndAppendAddsAfterThem) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.txt");
  ASSERT_TRUE(WriteLines(path, true, {"first"}).ok);  // append creates a missing file
  ASSERT_TRUE(WriteLines(path, true, {"second"}).ok);
  EXPECT_EQ(ReadAll(path), QByteArray("first\r\nsecond\r\n"));
  ASSERT_TRUE(WriteLines(path, false, {"only"}).ok);
  EXPECT_EQ(ReadAll(path), QByteArray("only\r\n"));
}

TEST(TextFileWriter, ReplaceThatFailsPartWayLeavesThePreviousFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.txt");
  ASSERT_TRUE(WriteLines(path, false, {"kept"}).ok);
  const auto result = WriteTextFile(path, false, [](QIODevice& out) {
    WriteLine(out, QStringLiteral("partial"));
    return false;  // the producer gives up after some bytes
  });
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_EQ(ReadAll(path), QByteArray("kept\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});  // no temporary left
}

TEST(TextFileWriter, FailuresCarryTheSystemsDescription) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain");
  ASSERT_TRUE(WriteLines(plain, false, {"x"}).ok);
  struct Case { QString path; bool append; };
  const Case cases[] = {
      {QStringLiteral("/dev/full"), false},  // a device: written in place, fails when flushed
      {QStringLiteral("/dev/full"), true},
      {plain + "/child.txt", false},         // the parent is a regular file (fails as root too)
      {plain + "/child.txt", true},
      {dir.path(), false},                   // a folder
      {QString(), false},
  };
  for (const auto& c : cases) {
    const auto result = WriteLines(c.path, c.append, {"line"});
    EXPECT_FALSE(result.ok) << c.path.toStdString();
    EXPECT_FALSE(result.error.isEmpty()) << c.path.toStdString();
  }
  EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());  // still the device
  EXPECT_EQ(ReadAll(plain), QByteArray("x\r\n"));
}
