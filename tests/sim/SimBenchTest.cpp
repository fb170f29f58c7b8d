// Several simulated boards on one bench, several programs on it: the board list, one
// board per program in port-path order, a board another program holds skipped and
// named, --board by path or serial number, an unplug that detaches only its program,
// the board path for the window title, and the Simulated Board window acting on the
// board in use. Each program is the real link code over its own library.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "boardlink/BoardList.h"
#include "boardlink/Link.h"
#include "boardlink/LinkBench.h"
#include "boardlink/Transfers.h"
#include "core/Clock.h"
#include "sim/SimBoardControl.h"
#include "sim/SimBoardSet.h"
#include "support/TestServices.h"

namespace corvane::test {
namespace {

sim::SimScene quiet(double lux) {
  sim::SimScene s;
  s.vary = false;
  s.lux = lux;
  return s;
}

// One program: its own library over the shared bench, the link brought up as the
// start-up form and the chip-type choice do.
struct BenchProgram : TestServices {
  BenchProgram(Clock& clock, sim::SimBench& bench, std::string board = {}) : usb(clock, bench) {
    wire(program, usb, clock);
    forms.wire(program);
    program.env.board = std::move(board);
  }
  ~BenchProgram() { UsbShutdown(program); }
  void start() {
    UsbInit(program);
    UsbOpen(program);
    program.link.KeepLinkOpen = true;
    settle();
  }
  bool attached() const { return program.link.UsbAttached && program.link.UsbLinkReady; }
  bool readWorks() {
    std::int32_t count = -1;
    ReadAdcWord(program, count);
    return program.tx.UsbTransferOk;
  }

  sim::SimulatedUsbLibrary usb;
  Program program;
  LinkForms forms;
};

struct Bench {
  explicit Bench(int boards = 3) : set(clock, quiet(100.0), boards, true) {}
  FakeClock clock;
  sim::SimBoardSet set;
};

TEST(SimBenchTest, BoardListNamesEveryPluggedBoardAndWhetherAProgramHoldsIt) {
  Bench bench;
  BenchProgram a(bench.clock, bench.set.bench);
  std::vector<UsbBoardListing> boards;
  UsbMatch match;
  match.vendorId = CORVANE_DEFAULT_VENDOR_ID;
  ASSERT_EQ(a.usb.ListBoards(match, &boards), usbstatus::Success);
  ASSERT_EQ(boards.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(boards[k].path, "sim-" + std::to_string(k + 1));
    EXPECT_EQ(boards[k].serial, "SIM-" + std::to_string(k + 1));
    EXPECT_FALSE(boards[k].held);
  }

  a.start();
  bench.set.bench.unplug(2);
  ASSERT_EQ(a.usb.ListBoards(match, &boards), usbstatus::Success);
  ASSERT_EQ(boards.size(), 2u);  // an unplugged board is not listed
  EXPECT_TRUE(boards[0].held);
  EXPECT_FALSE(boards[1].held);
  const QStringList lines = BoardListLines(boards, CORVANE_DEFAULT_VENDOR_ID);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("sim-1  bus 000 address 001  serial SIM-1  held by another program"));
  EXPECT_EQ(lines[1], QStringLiteral("sim-2  bus 000 address 002  serial SIM-2  free"));

  // Another vendor ID sees none, and the list says so.
  match.vendorId = 0x1234;
  ASSERT_EQ(a.usb.ListBoards(match, &boards), usbstatus::Success);
  EXPECT_TRUE(boards.empty());
  EXPECT_EQ(BoardListLines(boards, 0x1234),
            QStringList{QStringLiteral("No board attached (vendor ID 0x1234, product ID 0x2005).")});
}

TEST(SimBenchTest, ProgramsTakeTheFreeBoardsInOrderAndOneTooManyIsToldWhy) {
  Bench bench;
  std::array<std::unique_ptr<BenchProgram>, 4> programs;
  for (auto& p : programs) {
    p = std::make_unique<BenchProgram>(bench.clock, bench.set.bench);
    p->start();
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(programs[k]->attached()) << k;
    EXPECT_EQ(programs[k]->program.link.BoardPath, "sim-" + std::to_string(k + 1));
    EXPECT_TRUE(programs[k]->readWorks()) << k;
    EXPECT_FALSE(bench.set.boards[k]->sensorCommands().empty()) << k;
  }
  BenchProgram& late = *programs[3];
  EXPECT_FALSE(late.program.link.UsbAttached);
  EXPECT_EQ(late.program.link.BoardPath, "");
  // The "not connected" refusal tells which board another program holds.
  const QString text = NotConnectedText(late.program, QStringLiteral("Evaluation Board is not connected."));
  EXPECT_TRUE(text.endsWith(QString::fromStdString(BoardHeldText("sim-3")))) << text.toStdString();

  // A board given back by its program is free for the next one that looks.
  programs[1].reset();
  bench.set.bench.unplug(1);
  bench.set.bench.plug(1);
  late.settle();
  EXPECT_TRUE(late.program.link.UsbAttached);
}

TEST(SimBenchTest, BoardChoiceByPathOrSerialTakesOnlyThatBoard) {
  struct Case {
    const char* name;
    std::string choice;
    bool firstHeld;  // sim-1 is taken by another program first
    std::string path;  // the board taken; empty: none
    std::string said;  // boardOpenFailure
  };
  const Case cases[] = {
      {"path", "sim-2", false, "sim-2", ""},
      {"serial", "SIM-3", false, "sim-3", ""},
      {"path of a held board", "sim-1", true, "", BoardHeldText("sim-1")},
      {"serial of a held board", "SIM-1", true, "", BoardHeldText("sim-1")},
      {"absent board", "sim-9", false, "", ""},
      {"free board beside a held one", "sim-2", true, "sim-2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    std::unique_ptr<BenchProgram> holder;
    if (c.firstHeld) {
      holder = std::make_unique<BenchProgram>(bench.clock, bench.set.bench);
      holder->start();
      ASSERT_EQ(holder->program.link.BoardPath, "sim-1");
    }
    BenchProgram chooser(bench.clock, bench.set.bench, c.choice);
    chooser.start();
    EXPECT_EQ(chooser.attached(), !c.path.empty());
    EXPECT_EQ(chooser.program.link.BoardPath, c.path);
    EXPECT_EQ(chooser.usb.boardOpenFailure(), c.said);
  }
}

TEST(SimBenchTest, UnpluggingOneBoardDetachesOnlyItsProgramWhichTakesItBackOnReturn) {
  Bench bench;
  BenchProgram a(bench.clock, bench.set.bench);
  BenchProgram b(bench.clock, bench.set.bench);
  a.start();
  b.start();
  ASSERT_EQ(b.program.link.BoardPath, "sim-2");
  a.program.measure.CollectRunning = true;
  b.program.measure.CollectRunning = true;

  bench.set.bench.unplug(1);
  a.settle();
  b.settle();
  EXPECT_TRUE(a.program.measure.CollectRunning);
  EXPECT_TRUE(a.readWorks());
  EXPECT_FALSE(b.program.measure.CollectRunning);
  EXPECT_TRUE(b.program.link.UsbDetached);
  EXPECT_EQ(a.dialogs.messages.size(), 0u);
  EXPECT_EQ(b.dialogs.messages.size(), 1u);
  // It waits for a board to come rather than move onto the free sim-3.
  EXPECT_FALSE(b.program.link.UsbAttached);
  EXPECT_EQ(b.usb.boardInUse(), -1);

  bench.set.bench.plug(1);
  b.settle();
  EXPECT_TRUE(b.program.link.UsbAttached);
  EXPECT_TRUE(b.readWorks());
  EXPECT_EQ(b.program.link.BoardPath, "sim-2");
}

TEST(SimBenchTest, BoardPathJoinsTheTitleWhenChosenOrBesideOtherBoards) {
  struct Case {
    const char* name;
    int boards;
    std::string choice;
    QString suffix;
  };
  const Case cases[] = {
      {"one board, none chosen: as always", 1, "", QString()},
      {"one board, chosen", 1, "sim-1", QStringLiteral(" - board sim-1")},
      {"three boards, none chosen", 3, "", QStringLiteral(" - board sim-1")},
      {"three boards, one chosen", 3, "SIM-3", QStringLiteral(" - board sim-3")},
      {"chosen board absent", 3, "sim-7", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(c.boards);
    BenchProgram p(bench.clock, bench.set.bench, c.choice);
    int changes = 0;
    p.program.link.BoardChanged = [&changes] { ++changes; };
    p.start();
    EXPECT_EQ(BoardTitleSuffix(p.program), c.suffix);
    EXPECT_EQ(changes, p.program.link.BoardPath.empty() ? 0 : 1);  // told once, when the link took it
  }
}

TEST(SimBenchTest, SimulatedBoardWindowActsOnTheBoardInUse) {
  FakeClock clock;
  sim::SimBoardSet set(clock, quiet(100.0), 3, true);
  BenchProgram first(clock, set.bench);
  BenchProgram second(clock, set.bench);
  first.start();
  second.start();
  ASSERT_EQ(second.program.link.BoardPath, "sim-2");

  sim::SimBoardControl control(set.pointers(), second.usb);
  EXPECT_EQ(control.boardPath(), "sim-2");
  control.setLux(900.0);
  EXPECT_EQ(set.boards[1]->scene().lux, 900.0);
  EXPECT_EQ(set.boards[0]->scene().lux, 100.0);
  EXPECT_EQ(set.boards[2]->scene().lux, 100.0);

  control.unplug();
  second.settle();
  EXPECT_FALSE(second.program.link.UsbAttached);
  EXPECT_TRUE(first.program.link.UsbAttached);
  EXPECT_FALSE(set.bench.plugged(1));
  EXPECT_TRUE(set.bench.plugged(0));
  // Still the pulled board: plugging it back is the window's next act.
  EXPECT_EQ(control.boardPath(), "sim-2");
  control.plug();
  second.settle();
  EXPECT_TRUE(second.program.link.UsbAttached);
  EXPECT_EQ(second.program.link.BoardPath, "sim-2");
}

TEST(PortPathOrder, NumbersCompareAsNumbersAndHubsFollowTheirPort) {
  const std::vector<std::string> sorted = {"1-2", "1-4", "1-4.2", "1-4.10", "1-10", "2-1", "sim-1", "sim-2", "sim-10"};
  for (std::size_t i = 0; i < sorted.size(); ++i)
    for (std::size_t j = 0; j < sorted.size(); ++j)
      EXPECT_EQ(PortPathBefore(sorted[i], sorted[j]), i < j) << sorted[i] << " / " << sorted[j];
  EXPECT_FALSE(PortPathBefore("1-02", "1-2"));
  EXPECT_FALSE(PortPathBefore("1-2", "1-02"));
}

}  // namespace
}  // namespace corvane::test
