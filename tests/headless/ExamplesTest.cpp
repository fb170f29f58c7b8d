// The example scripts shipped in examples/ run as their comments say: each states the
// command to try on the simulated board ("$ corvane-als script examples/…"), the exit
// status it gives and lines it prints. Every such block is run here, as a user runs it
// from the source folder, so an example whose comments stop matching the program fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include "support/ChildProcess.h"

namespace corvane::test {
namespace {

const QString kExamples = QStringLiteral(CORVANE_SOURCE_DIR "/examples");

struct PromisedRun {
  QStringList arguments;  // after the program's name
  int status = -1;
  QStringList printed;    // texts the standard output contains
};

// The runs an example's comments promise, in the order they appear.
std::vector<PromisedRun> PromisedRuns(const QString& text) {
  static const QRegularExpression command(QStringLiteral(R"re(^#\s+\$ corvane-als (.+)$)re"));
  static const QRegularExpression status(QStringLiteral(R"re(^#\s+exit status (\d+)\s*$)re"));
  static const QRegularExpression prints(QStringLiteral(R"re(^#\s+prints "(.*)"\s*$)re"));
  std::vector<PromisedRun> runs;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (const auto m = command.match(line); m.hasMatch()) {
      runs.push_back({m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts), -1, {}});
    } else if (runs.empty()) {
      continue;
    } else if (const auto s = status.match(line); s.hasMatch()) {
      runs.back().status = s.captured(1).toInt();
    } else if (const auto p = prints.match(line); p.hasMatch()) {
      runs.back().printed << p.captured(1);
    }
  }
  return runs;
}

QStringList ExampleFiles() {
  return QDir(kExamples).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

TEST(Examples, EveryExampleRunsAsItsCommentsPromise) {
  const QStringList files = ExampleFiles();
  ASSERT_GE(files.size(), 4) << "examples/ holds " << files.size() << " scripts";
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile file(kExamples + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<PromisedRun> runs = PromisedRuns(QString::fromUtf8(file.readAll()));
    ASSERT_FALSE(runs.empty()) << "no \"$ corvane-als …\" line to try it with";
    for (const PromisedRun& run : runs) {
      SCOPED_TRACE(run.arguments.join(QLatin1Char(' ')).toStdString());
      ASSERT_GE(run.status, 0) << "no \"exit status N\" line for the run";
      ASSERT_FALSE(run.printed.isEmpty()) << "no \"prints\" line for the run";
      EXPECT_TRUE(run.arguments.contains(QStringLiteral("examples/") + name)) << "the run names another file";

      QProcess program;
      QProcessEnvironment env = EnvironmentWithoutDisplay();
      program.setProcessEnvironment(env);
      program.setWorkingDirectory(QStringLiteral(CORVANE_SOURCE_DIR));
      program.setStandardInputFile(QProcess::nullDevice());
      program.start(QStringLiteral(CORVANE_APP_PATH), run.arguments);
      ASSERT_TRUE(program.waitForFinished(30000));
      const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
      const QString err = QString::fromLocal8Bit(program.readAllStandardError());
      EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(program.exitCode(), run.status) << err.toStdString();
      for (const QString& text : run.printed) EXPECT_TRUE(out.contains(text)) << text.toStdString() << "\nin:\n" << out.toStdString();
    }
  }
}

// The promise reader itself: a block is a command line with its status and printed lines.
TEST(Examples, PromisesAreReadFromTheCommentsBlockByBlock) {
  const auto runs = PromisedRuns(QStringLiteral("#   exit status 3\n"
                                                "#   $ corvane-als script examples/a.txt --simulate\n"
                                                "#   exit status 0\n"
                                                "#   prints \"reads: 1 passed\"\n"
                                                "00,,00\n"
                                                "#   $ corvane-als script examples/a.txt --simulate --loops 2\n"
                                                "#   exit status 1\n"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].arguments, (QStringList{"script", "examples/a.txt", "--simulate"}));
  EXPECT_EQ(runs[0].status, 0);
  EXPECT_EQ(runs[0].printed, QStringList{"reads: 1 passed"});
  EXPECT_EQ(runs[1].status, 1);
  EXPECT_TRUE(runs[1].printed.isEmpty());
}

}  // namespace
}  // namespace corvane::test
