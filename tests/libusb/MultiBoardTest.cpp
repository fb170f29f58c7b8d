// Several boards on one bus, several programs on them: the board list with port paths,
// one board per program in port-path order, a board another program holds skipped
// with a line on standard error, --board by path, and an unplug
// that ends only the collection on that board. Programs are libraries in this process
// and the real program in child processes; both reach the boards through the one
// emulated bus, whose claims belong to an open device node as in the kernel.
#include <gtest/gtest.h>

// Before Qt: its keyword macros would clash with the emulator's glib headers.
#include "EmulatedRig.h"
#include "libusb/LibusbLog.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include "support/ChildProcess.h"

namespace corvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The boards are made in another order than their port paths sort in, and with
// scenes of their own, so a reading tells which board it came from.
struct BoardOnBus {
  const char* path;
  double lux;
};
constexpr std::array<BoardOnBus, 3> kBoards = {{{"1-10", 4000.0}, {"1-2", 250.0}, {"1-4.2", 1000.0}}};
// Their port-path order: 1-2, 1-4.2, 1-10.
const std::vector<std::string> kPathOrder = {"1-2", "1-4.2", "1-10"};

sim::SimScene sceneWithLux(double lux) {
  sim::SimScene s = EmulatedRig::quietScene();
  s.lux = lux;
  return s;
}

struct ThreeBoardBus {
  ThreeBoardBus() {
    EXPECT_TRUE(umockdev_in_mock_environment());
    for (const BoardOnBus& board : kBoards) {
      firmware.push_back(std::make_unique<sim::SimBoard>(clock, sceneWithLux(board.lux)));
      boards.push_back(std::make_unique<EmulatedBoard>(bus, *firmware.back(), board.path));
      boards.back()->plug();
    }
  }
  EmulatedBoard& board(const std::string& path) {
    for (auto& b : boards)
      if (b->portPath() == path) return *b;
    throw std::runtime_error("no board " + path);
  }
  sim::SimBoard& firmwareOf(const std::string& path) {
    for (std::size_t k = 0; k < boards.size(); ++k)
      if (boards[k]->portPath() == path) return *firmware[k];
    throw std::runtime_error("no board " + path);
  }

  SteadyClock clock;
  EmulatedBus bus;
  std::vector<std::unique_ptr<sim::SimBoard>> firmware;
  std::vector<std::unique_ptr<EmulatedBoard>> boards;
};

// A program's USB side in this process: a library of its own with handlers that select
// the interface as the link does.
struct Program1 {
  explicit Program1(std::string board = {}) : choice(std::move(board)) {}
  ~Program1() {
    if (driver != 0) usb.Uninit(driver);
  }
  std::uint32_t init() {
    log.onAttach = [this](UsbHandle h) { return usb.SetInterface(h, 0, 0) == usbstatus::Success; };
    UsbMatch match = EmulatedRig::boardMatch();
    match.board = choice;
    return usb.Init(&driver, match, log.table());
  }
  // The device of the last accepted attach, 0 when none was accepted.
  UsbHandle device() {
    for (UsbHandle h : log.attached())
      if (!usb.boardPath(h).empty()) return h;
    return 0;
  }
  std::string path() { return usb.boardPath(device()); }
  // Writes the ADC read command and takes its reply: true when both went through.
  bool exchange() {
    Bytes command = {2, 0x89, 2};
    std::uint32_t done = 0;
    if (usb.Transfer(device(), kPipeSensorOut, false, command.data(), 3, &done, kTransferTimeoutMs) != 0) return false;
    Bytes reply(3);
    return usb.Transfer(device(), kPipeSensorIn, true, reply.data(), 3, &done, kTransferTimeoutMs) == 0;
  }

  std::string choice;
  LibusbLibrary usb;
  NotificationLog log;
  UsbHandle driver = 0;
};

std::vector<UsbBoardListing> listed() {
  LibusbLibrary lister;
  std::vector<UsbBoardListing> boards;
  EXPECT_EQ(lister.ListBoards(EmulatedRig::boardMatch(), &boards), usbstatus::Success);
  return boards;
}

TEST(MultiBoardTest, BoardListNamesEveryBoardInPortPathOrderWithBusAddressSerialAndWhoHoldsIt) {
  ThreeBoardBus rig;
  auto boards = listed();
  ASSERT_EQ(boards.size(), 3u);
  std::set<int> addresses;
  for (std::size_t k = 0; k < boards.size(); ++k) {
    EXPECT_EQ(boards[k].path, kPathOrder[k]);
    EXPECT_EQ(boards[k].bus, 1);
    EXPECT_FALSE(boards[k].held) << boards[k].path;
    EXPECT_EQ(boards[k].problem, "");
    addresses.insert(boards[k].address);
  }
  EXPECT_EQ(addresses.size(), 3u);
  for (const auto& b : boards) EXPECT_EQ(b.serial, "");  // the emulated boards have none

  // The list asks without claiming: a program still takes the first board, and a
  // held board is told from a free one with no claim made and none refused.
  Program1 a;
  ASSERT_EQ(a.init(), usbstatus::Success);
  EXPECT_EQ(a.path(), "1-2");
  const auto claims = [&rig] {
    int n = 0;
    for (auto& b : rig.boards) n += b->claimsGranted() + b->claimsRefusedBusy();
    return n;
  };
  const int claimsBefore = claims();
  boards = listed();
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_TRUE(boards[0].held);
  EXPECT_FALSE(boards[1].held);
  EXPECT_FALSE(boards[2].held);
  EXPECT_EQ(claims(), claimsBefore);
}

// Programs starting at the same moment while the board list runs over and over: each
// ends with a board of its own, none is told a free board is held.
TEST(MultiBoardTest, ProgramsStartingTogetherWhileTheListRunsEachTakeADifferentBoard) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ThreeBoardBus rig;
    std::atomic<bool> listing{true};
    std::thread lister([&] {
      while (listing) listed();
    });
    std::array<Program1, 3> programs;
    std::array<std::uint32_t, 3> status{};
    std::vector<std::thread> starts;
    std::atomic<int> ready{0};
    for (std::size_t k = 0; k < programs.size(); ++k)
      starts.emplace_back([&, k] {
        ++ready;
        while (ready < 3) std::this_thread::yield();
        status[k] = programs[k].init();
      });
    for (auto& t : starts) t.join();
    listing = false;
    lister.join();
    std::set<std::string> taken;
    for (std::size_t k = 0; k < programs.size(); ++k) {
      EXPECT_EQ(status[k], usbstatus::Success);
      EXPECT_NE(programs[k].path(), "") << k << " " << programs[k].usb.boardOpenFailure();
      taken.insert(programs[k].path());
    }
    EXPECT_EQ(taken, (std::set<std::string>{"1-2", "1-4.2", "1-10"}));
    // Three programs of one process racing for one board: the emulated bus answers a
    // claim it loses, or its kernel-driver question, with an error libusb logs. Those are
    // the races this test is about; any other line libusb logs still fails it.
    for (const std::string& line : TakeLibusbLog())
      EXPECT_TRUE(line.find("[claim_interface]") != std::string::npos ||
                  line.find("[op_kernel_driver_active]") != std::string::npos)
          << line;
  }
}

TEST(MultiBoardTest, ProgramsWithoutABoardChoiceTakeTheFreeBoardsInPortPathOrder) {
  ThreeBoardBus rig;
  Program1 a, b, c, d;
  ASSERT_EQ(a.init(), usbstatus::Success);
  ASSERT_EQ(b.init(), usbstatus::Success);
  ASSERT_EQ(c.init(), usbstatus::Success);
  EXPECT_EQ(a.path(), "1-2");
  EXPECT_EQ(b.path(), "1-4.2");
  EXPECT_EQ(c.path(), "1-10");
  // Each program was offered one board: only the accepted attach.
  EXPECT_EQ(a.log.attached().size(), 1u);
  EXPECT_EQ(a.usb.boardsPresent(), 3);
  EXPECT_GE(rig.board("1-2").claimsRefusedBusy(), 1);  // the second and third program were told "busy"

  // A fourth finds every board held: no board, and why.
  ASSERT_EQ(d.init(), usbstatus::Success);
  EXPECT_EQ(d.device(), 0u);
  EXPECT_EQ(d.usb.boardOpenFailure(), BoardHeldText("1-10"));

  for (Program1* p : {&a, &b, &c}) EXPECT_TRUE(p->exchange()) << p->path();
  EXPECT_FALSE(rig.firmwareOf("1-2").sensorCommands().empty());
  EXPECT_FALSE(rig.firmwareOf("1-4.2").sensorCommands().empty());
  EXPECT_FALSE(rig.firmwareOf("1-10").sensorCommands().empty());
}

TEST(MultiBoardTest, BoardChoiceTakesOnlyThatBoardAndRefusesItWhenHeld) {
  ThreeBoardBus rig;
  Program1 first("1-4.2");
  ASSERT_EQ(first.init(), usbstatus::Success);
  EXPECT_EQ(first.path(), "1-4.2");

  Program1 byPath("1-10");
  ASSERT_EQ(byPath.init(), usbstatus::Success);
  EXPECT_EQ(byPath.path(), "1-10");

  Program1 onHeld("1-4.2");
  ASSERT_EQ(onHeld.init(), usbstatus::Success);
  EXPECT_EQ(onHeld.device(), 0u);
  EXPECT_EQ(onHeld.usb.boardOpenFailure(), BoardHeldText("1-4.2"));
  EXPECT_EQ(onHeld.usb.openDevices(), 0);  // nothing kept open of the held board

  Program1 absent("3-1");
  ASSERT_EQ(absent.init(), usbstatus::Success);
  EXPECT_TRUE(absent.log.attached().empty());

  // The held board comes free and back: the program that asked for it takes it.
  first.usb.Uninit(first.driver);
  first.driver = 0;
  rig.board("1-4.2").unplug();
  rig.board("1-4.2").plug();
  EXPECT_TRUE(eventually([&] { return onHeld.path() == "1-4.2"; }));
  EXPECT_TRUE(absent.log.attached().empty());  // another board's arrival is not offered to it
}

TEST(MultiBoardTest, UnpluggingOneBoardDetachesOnlyItsProgramAndItTakesItBackOnReturn) {
  for (std::size_t pulled = 0; pulled < kPathOrder.size(); ++pulled) {
    SCOPED_TRACE(kPathOrder[pulled]);
    ThreeBoardBus rig;
    std::array<Program1, 3> programs;
    for (std::size_t k = 0; k < programs.size(); ++k) {
      ASSERT_EQ(programs[k].init(), usbstatus::Success);
      ASSERT_EQ(programs[k].path(), kPathOrder[k]);
    }
    Program1& owner = programs[pulled];
    // A fourth program without a board, waiting.
    Program1 waiting;
    ASSERT_EQ(waiting.init(), usbstatus::Success);

    rig.board(kPathOrder[pulled]).unplug();
    ASSERT_TRUE(owner.log.waitDetaches(1));
    for (std::size_t k = 0; k < programs.size(); ++k) {
      if (k == pulled) continue;
      EXPECT_TRUE(programs[k].log.detached().empty()) << kPathOrder[k];
      EXPECT_TRUE(programs[k].exchange()) << kPathOrder[k];
    }
    EXPECT_FALSE(owner.exchange());

    // Back on its port: the first program without a board takes it, as in port order at start.
    rig.board(kPathOrder[pulled]).plug();
    ASSERT_TRUE(eventually([&] { return owner.path() == kPathOrder[pulled] || waiting.path() == kPathOrder[pulled]; }));
    Program1& taker = owner.path() == kPathOrder[pulled] ? owner : waiting;
    EXPECT_TRUE(taker.exchange());
    EXPECT_TRUE(owner.path().empty() || waiting.path().empty());  // never both
  }
}

// The real program in child processes; they inherit the emulated bus.
struct ProgramRun {
  int status = -1;
  QString out, err;
};

// Each program's hot-plug socket gets a descriptor number of its own, so every one of
// them hears the emulated bus's notices.
QProcessEnvironment EmulatedProgramEnvironment() {
  static int started = 0;
  QProcessEnvironment env = EnvironmentWithoutDisplay();
  env.insert(QStringLiteral("LD_PRELOAD"),
             QStringLiteral(CORVANE_OWN_EVENT_SOCKET ":") + env.value(QStringLiteral("LD_PRELOAD")));
  env.insert(QStringLiteral("EMULATED_EVENT_SOCKET_FD"), QString::number(100 + 3 * (started++ % 300)));
  return env;
}

std::unique_ptr<QProcess> start(const QStringList& args, bool windowed = false) {
  auto program = std::make_unique<QProcess>();
  QProcessEnvironment env = EmulatedProgramEnvironment();
  if (windowed) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program->setProcessEnvironment(env);
  program->setStandardInputFile(QProcess::nullDevice());
  program->start(QStringLiteral(CORVANE_APP_PATH), args);
  EXPECT_TRUE(program->waitForStarted(10000));
  return program;
}

ProgramRun finish(QProcess& program, int ms = 60000) {
  ProgramRun run;
  if (!program.waitForFinished(ms)) {
    program.kill();
    program.waitForFinished(5000);
    return run;
  }
  run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(program.readAllStandardError());
  return run;
}

ProgramRun runProgram(const QStringList& args) { return finish(*start(args)); }

int boardsClaimed(ThreeBoardBus& rig) {
  int n = 0;
  for (auto& b : rig.boards) n += b->claimedInterfaces();
  return n;
}

// What the programs said so far, for a failure message.
std::string sayings(const std::vector<QProcess*>& runs) {
  std::string text;
  for (QProcess* run : runs)
    text += "[" + run->arguments().join(QLatin1Char(' ')).toStdString() + "] " +
            (run->state() == QProcess::NotRunning ? "ended: " : "running: ") +
            run->readAllStandardError().toStdString() + run->readAllStandardOutput().toStdString() + "\n";
  return text;
}

// Starts the programs one after another, each once the one before holds its board, so
// which program takes which board is known.
std::vector<std::unique_ptr<QProcess>> startEachOnceTheLastHoldsABoard(ThreeBoardBus& rig,
                                                                       const std::vector<QStringList>& args) {
  std::vector<std::unique_ptr<QProcess>> runs;
  for (const QStringList& a : args) {
    const int held = boardsClaimed(rig);
    runs.push_back(start(a));
    QProcess* run = runs.back().get();
    const bool holds = eventually([&] { return boardsClaimed(rig) > held || run->state() == QProcess::NotRunning; },
                                  std::chrono::seconds(60));
    EXPECT_TRUE(holds && boardsClaimed(rig) > held) << sayings({run});
  }
  return runs;
}

// The lux values of a measurement file's sample lines (after the header, before END).
std::vector<double> samplesOf(const QString& path) {
  QFile f(path);
  std::vector<double> values;
  if (!f.open(QIODevice::ReadOnly)) return values;
  // " 1, 251.2": the sample's number, then its value.
  static const QRegularExpression sample(QStringLiteral("^-?\\d+,\\s*(-?[0-9.]+)$"));
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const auto m = sample.match(QString::fromLatin1(raw).trimmed());
    if (m.hasMatch()) values.push_back(m.captured(1).toDouble());
  }
  return values;
}

QStringList collectArgs(const QString& out, int samples, int intervalMs) {
  return {QStringLiteral("collect"), QStringLiteral("--samples"), QString::number(samples),
          QStringLiteral("--operation"), QStringLiteral("als"), QStringLiteral("--range"), QStringLiteral("16000"),
          QStringLiteral("--interval"), QString::number(intervalMs), QStringLiteral("--out"), out};
}

// Every board of the list's output, held or not.
std::map<QString, bool> heldByPath(const QString& listing) {
  std::map<QString, bool> held;
  for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    held[line.section(QLatin1Char(' '), 0, 0)] = line.endsWith(QStringLiteral("held by another program"));
  return held;
}

TEST(MultiBoardProgramTest, ListBoardsPrintsEachBoardOnALineInPortPathOrder) {
  ThreeBoardBus rig;
  const ProgramRun run = runProgram({QStringLiteral("--list-boards")});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1-2 "))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1-4.2 ")));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1-10 ")));
  EXPECT_TRUE(lines[2].contains(QStringLiteral("no serial")));
  EXPECT_EQ(lines[0].indexOf(QStringLiteral("bus")), lines[2].indexOf(QStringLiteral("bus")));  // in columns
  for (const QString& line : lines) {
    EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("bus 001 address \\d{3}")))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("free"))) << line.toStdString();
  }
}

TEST(MultiBoardProgramTest, ThreeCollectionsAtOnceEachTakeABoardOfTheirOwnAndTheListShowsAllThreeHeld) {
  ThreeBoardBus rig;
  QTemporaryDir dir;
  std::vector<QStringList> args;
  for (int k = 0; k < 3; ++k)
    args.push_back(collectArgs(dir.filePath(QStringLiteral("board%1.txt").arg(k)), 80, 50) +
                   QStringList{QStringLiteral("--log"), dir.filePath(QStringLiteral("board%1.csv").arg(k))});
  std::vector<std::unique_ptr<QProcess>> runs = startEachOnceTheLastHoldsABoard(rig, args);

  // While they run: every board held.
  std::map<QString, bool> held;
  const bool allHeld = eventually(
      [&] {
        held = heldByPath(runProgram({QStringLiteral("--list-boards")}).out);
        return held.size() == 3 && held[QStringLiteral("1-2")] && held[QStringLiteral("1-4.2")] &&
               held[QStringLiteral("1-10")];
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(allHeld);

  std::set<long> levels;
  std::set<QString> boardsLogged;
  for (int k = 0; k < 3; ++k) {
    const ProgramRun run = finish(*runs[k]);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("80 samples written"))) << run.out.toStdString();
    const auto values = samplesOf(dir.filePath(QStringLiteral("board%1.txt").arg(k)));
    ASSERT_EQ(values.size(), 80u) << k;
    // A quiet scene: every sample of one file is its board's level.
    levels.insert(std::lround(values.front()));
    // The sample log's column `board` names the board, the same on every row; the
    // emulated boards have no serial number.
    QFile log(dir.filePath(QStringLiteral("board%1.csv").arg(k)));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = log.readAll().trimmed().split('\n');
    ASSERT_GE(rows.size(), 81) << k;
    EXPECT_EQ(rows[0].split(',').value(10), "board");
    std::set<QString> inThisLog;
    for (int r = 1; r < rows.size(); ++r) {
      const QList<QByteArray> fields = rows[r].trimmed().split(',');
      inThisLog.insert(QString::fromLatin1(fields.value(10)));
      EXPECT_EQ(fields.value(13), "");
    }
    ASSERT_EQ(inThisLog.size(), 1u) << k;
    boardsLogged.insert(*inThisLog.begin());
  }
  EXPECT_EQ(boardsLogged, (std::set<QString>{QStringLiteral("1-2"), QStringLiteral("1-4.2"), QStringLiteral("1-10")}));
  // Three different levels: three different boards.
  EXPECT_EQ(levels.size(), 3u);
  EXPECT_TRUE(heldByPath(runProgram({QStringLiteral("--list-boards")}).out)[QStringLiteral("1-2")] == false);
}

TEST(MultiBoardProgramTest, BoardChoiceOnAHeldBoardIsRefusedWithTheMessageAndNoBoardStatus) {
  ThreeBoardBus rig;
  Program1 holder("1-2");
  ASSERT_EQ(holder.init(), usbstatus::Success);
  ASSERT_EQ(holder.path(), "1-2");

  const ProgramRun refused = runProgram({QStringLiteral("registers"), QStringLiteral("--board"), QStringLiteral("1-2")});
  EXPECT_EQ(refused.status, 3);
  EXPECT_TRUE(refused.err.contains(QString::fromStdString(BoardHeldText("1-2")))) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains(QStringLiteral("Board 1-2 is held by another program.\n"))) << refused.err.toStdString();
  EXPECT_FALSE(refused.err.contains(QStringLiteral("No board attached"))) << refused.err.toStdString();
  EXPECT_EQ(refused.out, QString());

  // A board that is not on the bus is named with the ones that are.
  const ProgramRun absent = runProgram({QStringLiteral("registers"), QStringLiteral("--board"), QStringLiteral("1-9")});
  EXPECT_EQ(absent.status, 3);
  EXPECT_TRUE(absent.err.contains(QStringLiteral("Board 1-9 is not attached (attached: 1-2, 1-4.2, 1-10).\n")))
      << absent.err.toStdString();

  // Without a choice the program passes over the held board to the next one, and says so.
  const ProgramRun passedOver = runProgram({QStringLiteral("registers")});
  EXPECT_EQ(passedOver.status, 0) << passedOver.err.toStdString();
  EXPECT_TRUE(passedOver.err.contains(QString::fromStdString(BoardHeldText("1-2"))));
  EXPECT_FALSE(rig.firmwareOf("1-4.2").sensorCommands().empty());
}

// A board another program lets go while a program waits for it is taken in that wait:
// the library hears only of boards that arrive, so the waiting program offers the boards
// it passed over again once a second.
TEST(MultiBoardProgramTest, ABoardLetGoWhileAProgramWaitsIsTaken) {
  ThreeBoardBus rig;
  auto holder = std::make_unique<Program1>("1-2");
  ASSERT_EQ(holder->init(), usbstatus::Success);
  ASSERT_EQ(holder->path(), "1-2");
  auto waiting = start({QStringLiteral("registers"), QStringLiteral("--board"), QStringLiteral("1-2")});
  QThread::msleep(300);
  holder.reset();  // the other program ends
  const ProgramRun run = finish(*waiting);
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("R0 Opr"))) << run.out.toStdString();
  EXPECT_EQ(run.err.count(QString::fromStdString(BoardHeldText("1-2"))), 1) << run.err.toStdString();
}

TEST(MultiBoardProgramTest, UnpluggingOneBoardEndsOnlyTheCollectionOnIt) {
  ThreeBoardBus rig;
  QTemporaryDir dir;
  const auto fileOf = [&dir](const std::string& path) { return dir.filePath(QString::fromStdString(path) + ".txt"); };
  // The collection on the board behind the hub, to be pulled, is too long to end by
  // itself; the other two are long enough to be still running when it is pulled.
  const std::string pulledPath = "1-4.2";
  const std::vector<std::string> others = {"1-2", "1-10"};
  constexpr int kSamples = 200;
  std::vector<QStringList> args = {collectArgs(fileOf(pulledPath), 999, 30) +
                                   QStringList{QStringLiteral("--board"), QString::fromStdString(pulledPath)}};
  for (const std::string& path : others)
    args.push_back(collectArgs(fileOf(path), kSamples, 30) +
                   QStringList{QStringLiteral("--board"), QString::fromStdString(path)});
  std::vector<std::unique_ptr<QProcess>> runs = startEachOnceTheLastHoldsABoard(rig, args);
  const std::vector<QProcess*> all = {runs[0].get(), runs[1].get(), runs[2].get()};

  // Once every collection is under way, pull the board behind the hub: its run well into
  // its samples (past the set-up commands), the other two started.
  ASSERT_TRUE(eventually(
      [&] {
        for (const std::string& path : kPathOrder)
          if (rig.firmwareOf(path).sensorCommands().size() < (path == pulledPath ? 60u : 10u)) return false;
        return true;
      },
      std::chrono::seconds(60)))
      << sayings(all);
  rig.board(pulledPath).unplug();

  const ProgramRun pulled = finish(*runs[0]);
  EXPECT_EQ(pulled.status, 1);
  EXPECT_TRUE(pulled.err.contains(QStringLiteral("Device has been disconnected"))) << pulled.err.toStdString() << pulled.out.toStdString();
  EXPECT_TRUE(pulled.err.contains(QStringLiteral("The collection ended after")));
  for (std::size_t k = 0; k < others.size(); ++k) {
    const std::string& path = others[k];
    const ProgramRun run = finish(*runs[k + 1]);
    EXPECT_EQ(run.status, 0) << path << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("disconnected"))) << path;
    EXPECT_EQ(samplesOf(fileOf(path)).size(), static_cast<std::size_t>(kSamples)) << path;
    EXPECT_FALSE(run.err.contains(QStringLiteral("failed"))) << path << run.err.toStdString();
  }
}

// Two windowed programs on boards of their own: the board of the one started first is
// pulled, and that program hears of it (its trace shows the detach) while the other
// keeps its board.
TEST(MultiBoardProgramTest, EveryWindowedProgramHearsTheUnplugOfItsOwnBoard) {
  ThreeBoardBus rig;
  QTemporaryDir dir;
  const std::vector<std::string> paths = {"1-2", "1-10"};
  std::vector<std::unique_ptr<QProcess>> runs;
  std::vector<QString> traces;
  for (const std::string& path : paths) {
    traces.push_back(dir.filePath(QString::fromStdString(path) + ".trace"));
    const int held = boardsClaimed(rig);
    runs.push_back(start({QStringLiteral("--board"), QString::fromStdString(path), QStringLiteral("--usb-trace"),
                          traces.back()},
                         true));
    ASSERT_TRUE(eventually([&] { return boardsClaimed(rig) > held; }, std::chrono::seconds(60)))
        << sayings({runs.back().get()});
  }
  const auto traced = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  rig.board(paths[0]).unplug();
  EXPECT_TRUE(eventually([&] { return traced(traces[0]).contains(QStringLiteral("Detach device=")); }))
      << traced(traces[0]).toStdString();
  EXPECT_FALSE(traced(traces[1]).contains(QStringLiteral("Detach device=")));
  EXPECT_EQ(rig.board(paths[1]).claimedInterfaces(), 1);
  for (auto& run : runs) {  // the windows are not the point here
    run->kill();
    run->waitForFinished(5000);
  }
}

// A chip that stops answering for a while, from a few samples into the collection's
// first eleven (which make no block) to a few samples into the block: the failed reads
// the run counts are those of the block, from its first sample on, as the sample log's
// statuses show them.
TEST(MultiBoardProgramTest, FailedReadsOfABlockAreCountedFromItsFirstSample) {
  ThreeBoardBus rig;
  QTemporaryDir dir;
  const QString block = dir.filePath(QStringLiteral("block.txt"));
  const QString log = dir.filePath(QStringLiteral("log.csv"));
  sim::SimBoard& firmware = rig.firmwareOf("1-2");
  const auto wordReads = [&] {
    int n = 0;
    for (const auto& c : firmware.sensorCommands()) n += c == std::vector<std::uint8_t>{2, 0x89, 2};
    return n;
  };
  auto run = start(collectArgs(block, 20, 30) +
                   QStringList{QStringLiteral("--board"), QStringLiteral("1-2"), QStringLiteral("--log"), log});
  ASSERT_TRUE(eventually([&] { return wordReads() >= 3; }, std::chrono::seconds(60))) << sayings({run.get()});
  firmware.setChipPresent(false);
  ASSERT_TRUE(eventually([&] { return wordReads() >= 16; }, std::chrono::seconds(60))) << sayings({run.get()});
  firmware.setChipPresent(true);
  const ProgramRun ran = finish(*run);
  EXPECT_EQ(ran.status, 1) << ran.err.toStdString();

  // The statuses as logged: index, then the status in the sixth field.
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  int failedBefore = 0, failedInBlock = 0;
  for (const QByteArray& line : f.readAll().split('\n').mid(1)) {
    const QList<QByteArray> fields = line.trimmed().split(',');
    if (fields.size() < 6) continue;
    const bool failed = fields[5] == "fail";
    (fields[0].toInt() < 11 ? failedBefore : failedInBlock) += failed;
  }
  ASSERT_GT(failedBefore, 0) << "the chip was gone before the block began";
  ASSERT_GT(failedInBlock, 0);
  EXPECT_TRUE(ran.err.contains(QStringLiteral("%1 of 20 reads failed").arg(failedInBlock))) << ran.err.toStdString();
}

}  // namespace
// The start-up form waiting without a board takes one that another program lets go,
// within about a second, as a board that arrives: the lamps show it and the chip-type
// choice (--chip) goes on to the panel, whose load writes the chip's registers.
TEST(MultiBoardProgramTest, TheStartUpFormTakesABoardLetGoWhileItWaits) {
  ThreeBoardBus rig;
  QTemporaryDir dir;
  auto holder = std::make_unique<Program1>("1-2");
  ASSERT_EQ(holder->init(), usbstatus::Success);
  const QString trace = dir.filePath(QStringLiteral("startup.trace"));
  auto run = start({QStringLiteral("--board"), QStringLiteral("1-2"), QStringLiteral("--chip"), QStringLiteral("LXQ6540"),
                    QStringLiteral("--usb-trace"), trace},
                   true);
  const auto traced = [&trace] {
    QFile f(trace);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  // Past its attach wait, with the board still held.
  QThread::msleep(3000);
  ASSERT_EQ(run->state(), QProcess::Running);
  EXPECT_FALSE(traced().contains(QStringLiteral("OUT pipe=2"))) << traced().toStdString();
  holder.reset();
  EXPECT_TRUE(eventually([&] { return traced().count(QStringLiteral("OUT pipe=2")) >= 4; }, std::chrono::seconds(10)))
      << traced().toStdString();
  EXPECT_EQ(rig.board("1-2").claimedInterfaces(), 1);
  run->kill();
  run->waitForFinished(5000);
}

}  // namespace corvane::test
