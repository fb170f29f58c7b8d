// The manual page as man shows it: no warnings from the formatter, every section a
// reader looks for, and every option the program's --help lists (the subcommands'
// too), so the page cannot fall behind the command line.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "support/ChildProcess.h"

namespace corvane::test {
namespace {

// What a child wrote, as text.
struct Finished {
  int status = -1;
  QString out, err;
};

Finished Start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  const ProgramOutcome run = RunWithoutDisplay(program, args, env);
  return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

// The page as plain text, with what man and the formatter said about it.
Finished ShowPage() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // A fixed width keeps the line breaks the same whatever terminal the tests run from.
  env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
  env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
  env.remove(QStringLiteral("MANPAGER"));
  env.remove(QStringLiteral("PAGER"));
  return Start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                       QStringLiteral("-P"), QStringLiteral("cat"), QStringLiteral("-l"),
                                       QStringLiteral(CORVANE_MANPAGE)},
               env);
}

// The long options a --help text lists ("  --sim-lux <lux>  ...").
QStringList LongOptions(const QString& help) {
  // The name must open an indented line, after at most one short form: "  -h, --help  ..." yields
  // "--help", while an option mentioned later in a description is not taken.
  static const QRegularExpression option(QStringLiteral(R"re(^\s+(?:-\S+, )?(--[a-z][a-z-]*))re"),
                                         QRegularExpression::MultilineOption);
  QStringList names;
  for (auto m = option.globalMatch(help); m.hasNext();) names << m.next().captured(1);
  names.removeDuplicates();
  return names;
}

class ManualPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty()) GTEST_SKIP() << "man is not installed";
  }
};

TEST_F(ManualPage, ManShowsItWithoutWarningsAndWithEverySection) {
  const Finished page = ShowPage();
  ASSERT_EQ(page.status, 0) << page.err.toStdString();
  EXPECT_TRUE(page.err.isEmpty()) << page.err.toStdString();
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SUBCOMMANDS", "SCRIPT FORMAT", "FILES",
                              "EXIT STATUS", "BOARD ACCESS", "EXAMPLES"}) {
    // The anchors and the multiline option make the heading fill a whole line from the first
    // column, so the same word in running text does not count.
    EXPECT_TRUE(page.out.contains(QRegularExpression(QStringLiteral("^") + QString::fromLatin1(section) + QStringLiteral("$"),
                                                     QRegularExpression::MultilineOption)))
        << section;
  }
  EXPECT_TRUE(page.out.contains(QStringLiteral("corvane-als - bench tool"))) << "the NAME line man -k finds";
  // The grave accent of the command lines survives formatting as itself.
  EXPECT_TRUE(page.out.contains(QStringLiteral("`A88")));
  EXPECT_TRUE(page.out.contains(QStringLiteral("`w250")));
  EXPECT_TRUE(page.out.contains(QStringLiteral("corvane-als " CORVANE_VERSION)));
}

TEST_F(ManualPage, NamesEveryOptionTheProgramsHelpLists) {
  const Finished page = ShowPage();
  ASSERT_EQ(page.status, 0);
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QStringList& args : {QStringList{"--help"}, QStringList{"script", "--help"}, QStringList{"registers", "--help"},
                                  QStringList{"collect", "--help"}}) {
    const Finished help = Start(QStringLiteral(CORVANE_APP_PATH), args, env);
    ASSERT_EQ(help.status, 0) << args.join(' ').toStdString();
    const QStringList options = LongOptions(help.out);
    // Without this minimum, a help text that yielded no names would pass, as the loop below would
    // check nothing.
    ASSERT_GE(options.size(), 3) << help.out.toStdString();
    for (const QString& option : options)
      EXPECT_TRUE(page.out.contains(option)) << option.toStdString() << " (from " << args.join(' ').toStdString()
                                             << ") is not in the manual page, packaging/corvane-als.1.in";
  }
}

}  // namespace
}  // namespace corvane::test
