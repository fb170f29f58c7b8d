// The whole program as a user starts it: command line, simulated board, start-up form,
// the chip choice handing over to the panel, and "Exit". The user's part is played
// from inside the program's own event loop, once its application object exists.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/Application.h"
#include "shell/frmStartup.h"
#include "support/SimFixture.h"
#include "ui/Lamp.h"

namespace corvane::test {
namespace {

// What the user does once the program's application object exists; empty between runs.
std::function<void()>& userPart() {
  static std::function<void()> part;
  return part;
}

void startUserPart() {
  if (!userPart()) return;
  // Queued, so it starts once the program's event loop runs (or its load lets events run).
  QMetaObject::invokeMethod(qApp, [] { userPart()(); }, Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(startUserPart)

QWidget* shownWindow(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
  return nullptr;
}

// Once the program's own loop runs: `check` with the window named `name` as soon as it is
// shown (the board's notification thread is real, so it is polled for, with a bound),
// or the run ended with a failure after 20 s.
void whenShown(const char* name, std::function<void(QWidget*)> check) {
  userPart() = [name, check = std::move(check)] {
    auto* poll = new QTimer(qApp);
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, qApp, [name, check, poll, waited] {
      if (QWidget* window = shownWindow(name)) {
        poll->stop();
        check(window);
      } else if (waited->elapsed() > 20000) {
        poll->stop();
        ADD_FAILURE() << name << " did not show";
        QApplication::exit(99);
      }
    });
    QObject::connect(qApp, &QObject::destroyed, [waited] { delete waited; });
    poll->start(10);
  };
}

int runProgram(QStringList args) {
  args.prepend(QStringLiteral("corvane-als"));
  std::vector<QByteArray> bytes;
  for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const int status = RunApplication(static_cast<int>(bytes.size()), argv.data());
  userPart() = nullptr;
  return status;
}

QStringList traceCalls(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList calls;
  // "<ms> <call and its values>": the call without its time.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (const qsizetype space = line.indexOf(' '); space > 0) calls << QString::fromLatin1(line.mid(space + 1));
  return calls;
}

TEST(ProgramRun, ChipChoiceOpensThePanelAndExitShutsTheLinkDownAndEndsNormally) {
  QTemporaryDir dir;
  const QString trace = dir.filePath(QStringLiteral("trace.txt"));
  bool startupHidden = false;
  bool exitClicked = false;
  whenShown("frmLXQ6540", [&](QWidget* panel) {
    startupHidden = shownWindow("frmStartup") == nullptr;
    auto* exit = panel->findChild<QAbstractButton*>(QStringLiteral("Command4"));
    ASSERT_NE(exit, nullptr);
    exitClicked = true;
    exit->click();
  });

  EXPECT_EQ(runProgram({"--simulate", "--chip", "LXQ6540", "--usb-trace", trace}), 0);
  EXPECT_TRUE(exitClicked);
  EXPECT_TRUE(startupHidden);

  const QStringList calls = traceCalls(trace);
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_TRUE(calls.first().startsWith(QLatin1String("Attach device="))) << calls.first().toStdString();
  EXPECT_TRUE(calls.filter(QStringLiteral("Init status=0 vendor=0xC0A1 product=0x2005")).size() == 1);

  // The panel's load: resolution, LED current, modulation, then control and operation,
  // all to the chip's address 0x88.
  QStringList writes;
  for (const QString& c : calls)
    if (c.startsWith(QLatin1String("OUT pipe=2 "))) writes << c.section(QStringLiteral("data="), 1);
  const QStringList load = {"00 88 01 04", "00 88 00 00", "00 88 01 04", "00 88 00 00",
                            "00 88 01 44", "00 88 00 00", "00 88 01 44", "00 88 00 00"};
  ASSERT_GE(writes.size(), load.size());
  EXPECT_EQ(writes.mid(0, load.size()), load);

  // "Exit": the pipes reset in order, the device information given back, the library last.
  QStringList shutdown;
  for (const QString& c : calls)
    if (c.startsWith(QLatin1String("ResetPipe")) || c.startsWith(QLatin1String("PutDeviceInfo")) ||
        c.startsWith(QLatin1String("Uninit")))
      shutdown << c.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + c.section(QStringLiteral("pipe="), 1);
  ASSERT_GE(shutdown.size(), 5);
  const QStringList tail = shutdown.mid(shutdown.size() - 5);
  EXPECT_EQ(tail, (QStringList{"ResetPipe 1", "ResetPipe 2", "ResetPipe 3", "PutDeviceInfo ", "Uninit "}));
  EXPECT_TRUE(calls.last().startsWith(QLatin1String("Uninit status=0"))) << calls.last().toStdString();
}

// The Help menus of the panel and of the script form open the start-up form's one About box
// and one format page, and "Exit" takes them along.
TEST(ProgramRun, HelpFromThePanelAndTheScriptFormOpensOneAboutBoxAndOneFormatPage) {
  bool checked = false;
  whenShown("frmLXQ6540", [&](QWidget* panel) {
    const auto trigger = [](QWidget* window, const char* item) {
      auto* action = window->findChild<QAction*>(QString::fromLatin1(item));
      if (action) action->trigger();
      return action != nullptr;
    };
    EXPECT_TRUE(trigger(panel, "mnuScriptFormat"));
    QWidget* page = shownWindow("frmScriptFormat");
    EXPECT_NE(page, nullptr) << "no format page from the panel";
    EXPECT_TRUE(trigger(panel, "mnuScript"));
    QWidget* script = shownWindow("frmScriptOps");
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(trigger(script, "mnuScriptFormat"));
    EXPECT_EQ(shownWindow("frmScriptFormat"), page) << "a second format page";
    EXPECT_TRUE(trigger(script, "mnuAbout"));
    EXPECT_NE(shownWindow("frmAbout2"), nullptr) << "no About box from the script form";
    checked = true;
    panel->findChild<QAbstractButton*>(QStringLiteral("Command4"))->click();
  });
  EXPECT_EQ(runProgram({"--simulate", "--chip", "LXQ6540"}), 0);
  EXPECT_TRUE(checked);
}

// The start-up form as the program shows it: complete, with its menus and the size of
// a form completed as it is built; the Simulated Board window beside it only when asked
// for at start. Closing the form ends the program.
TEST(ProgramRun, StartupFormComesUpCompleteAndTheSimulatedBoardWindowOnlyWhenAskedFor) {
  for (const bool simWindow : {false, true}) {
    SCOPED_TRACE(simWindow ? "--sim-window" : "no --sim-window");
    bool checked = false;
    whenShown("frmStartup", [&](QWidget* window) {
      auto* startup = qobject_cast<frmStartup*>(window);
      if (!startup) {
        ADD_FAILURE() << "the start-up window is not the start-up form";
        QApplication::exit(99);
        return;
      }
      EXPECT_TRUE(startup->isComplete());
      QStringList menus;
      for (const QAction* a : startup->menuBar()->actions())
        menus << (a->menu() ? a->menu()->objectName() : a->objectName());
      EXPECT_EQ(menus, (QStringList{"mnuData", "mnuSimBoard", "mnuHelp"}));
      EXPECT_NE(startup->findChild<QAction*>(QStringLiteral("mnuAbout")), nullptr);
      {
        SimRig rig;
        frmStartup reference(rig.program);
        reference.setSimBoardOpener([] {});
        reference.Form_Load();
        rig.settle();
        EXPECT_EQ(startup->size(), reference.size());
      }
      EXPECT_EQ(shownWindow("frmSimBoard") != nullptr, simWindow);
      // The first key goes to the chip list, with the simulated board's window beside it too.
      QApplication::processEvents();
      EXPECT_NE(QApplication::activeWindow(), shownWindow("frmSimBoard"));
      checked = true;
      startup->close();
    });
    QStringList args{"--simulate"};
    if (simWindow) args << QStringLiteral("--sim-window");
    EXPECT_EQ(runProgram(args), 0);
    EXPECT_TRUE(checked);
  }
}

// --sim-unplugged: the windows start on the simulated board with it out, in the
// no-board state the start-up form shows for a missing board.
TEST(ProgramRun, SimUnpluggedOpensTheStartupFormInTheNoBoardState) {
  bool checked = false;
  whenShown("frmStartup", [&](QWidget* window) {
    auto* hint = window->findChild<QLabel*>(QStringLiteral("lblNoBoardHint"));
    EXPECT_TRUE(hint && hint->isVisibleTo(window));
    if (hint) {
      EXPECT_TRUE(hint->text().contains(QStringLiteral("unplugged"))) << hint->text().toStdString();
    }
    auto* attach = window->findChild<Lamp*>(QStringLiteral("ShpAttach"));
    EXPECT_TRUE(attach && attach->colourIndex() != palette::LightGreen);
    checked = true;
    window->close();
  });
  EXPECT_EQ(runProgram({"--simulate", "--sim-unplugged"}), 0);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace corvane::test
