// How the panel's accesses use the link: opened and released around each access when
// it is not kept open, the interrupt status read and cleared through row 0, and
// "Read All" on a board that goes away half-way.
#include <gtest/gtest.h>

#include <QBuffer>
#include <chrono>
#include <functional>
#include <thread>

#include "PanelFixture.h"
#include "boardlink/UsbTrace.h"

namespace corvane::test {
namespace {

class PanelAccessTest : public PanelFixture {
 protected:
  SimRig& sim() { return rig().rig; }
  QString row(const char* array, int i) { return arrayName(QString::fromLatin1(array), i); }
  std::vector<int> rowsRead() {
    std::vector<int> rows;
    for (const auto& cmd : sim().board.sensorCommands())
      if (cmd.size() == 3 && cmd[0] == 1) rows.push_back(cmd[2]);
    return rows;
  }
};

TEST_F(PanelAccessTest, EveryAccessWithTheLinkNotKeptOpenOpensItBeforeAndReleasesItAfter) {
  const struct {
    const char* name;
    std::function<void(frmLXQ6540&)> access;
  } cases[] = {
      {"threshold read", [](frmLXQ6540& f) { f.cmdReadILimits_Click(); }},
      {"threshold write", [](frmLXQ6540& f) { f.cmdWrtILimits_Click(); }},
      {"pin sampling", [](frmLXQ6540& f) { f.cmdSampleInterrupt_Click(); }},
      {"register read", [](frmLXQ6540& f) { f.cmdRDReg_Click(4); }},
      {"register write", [](frmLXQ6540& f) { f.cmdWrtReg_Click(4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reload(QStringLiteral("LXQ6540"));
    UsbClose(p());  // as before the chip choice: the link is opened only for an access
    p().link.KeepLinkOpen = false;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    TracingUsbLibrary traced(*p().env.usb, sink, sim().clock);
    p().env.usb = &traced;

    c.access(panel());
    sim().settle();
    p().env.usb = &sim().usb;

    QStringList calls;
    for (const QByteArray& line : sink.data().split('\n'))
      if (!line.isEmpty()) calls << QString::fromLatin1(line.mid(line.indexOf(' ') + 1));
    const auto first = [&calls](const char* prefix) {
      for (qsizetype i = 0; i < calls.size(); ++i)
        if (calls[i].startsWith(QLatin1String(prefix))) return i;
      return qsizetype{-1};
    };
    const qsizetype init = first("Init status=0");
    const qsizetype transfer = std::min<qsizetype>(first("OUT "), first("IN ") < 0 ? calls.size() : first("IN "));
    ASSERT_GE(init, 0) << calls.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(transfer, 0);
    EXPECT_LT(init, transfer);
    EXPECT_TRUE(calls.last().startsWith(QLatin1String("Uninit status=0"))) << calls.last().toStdString();
    EXPECT_EQ(p().link.hDriver, 0u);
  }
}

TEST_F(PanelAccessTest, ReadClearInterruptStatusReadsRowZeroPaintsTheLampAndClearsTheChipsBit) {
  const Colours& c = p().colours;
  sim().board.setChipRegister(0, 0xA4);  // ALS continuous with the status bit set
  sim().board.clearCommandLog();

  rig().click(QStringLiteral("cmdSampleIIIntr"));
  EXPECT_EQ(rowsRead(), std::vector<int>{0});
  EXPECT_EQ(rig().text(row("txtRegRd", 0)), QStringLiteral("A4"));
  EXPECT_EQ(ui().lampColour(QStringLiteral("ShpINt")), c.ClrFail);
  EXPECT_EQ(sim().board.chipRegister(0) & 0x04, 0);

  // The second click shows the status cleared.
  rig().click(QStringLiteral("cmdSampleIIIntr"));
  EXPECT_EQ(rig().text(row("txtRegRd", 0)), QStringLiteral("A0"));
  EXPECT_EQ(ui().lampColour(QStringLiteral("ShpINt")), c.ClrOff);
}

TEST_F(PanelAccessTest, ReadAllOnABoardThatGoesAwayStopsAtThatRowWithOneMessage) {
  sim().board.clearCommandLog();
  sim().dialogs.messages.clear();
  bool unplugged = false;
  sim().pump.everyCall = [&](int) {
    if (unplugged || rowsRead().size() != 4) return;
    unplugged = true;
    sim().usb.unplug();
    // The detach arrives on the board's notification thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (p().link.UsbAttached && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  rig().click(QStringLiteral("cmdReadAllRegs"));
  sim().pump.everyCall = nullptr;
  sim().settle();

  ASSERT_TRUE(unplugged);
  EXPECT_EQ(rowsRead(), (std::vector<int>{0, 1, 2, 3}));
  // The detach tells its own news; "Read All" adds its message once, not once per row left.
  EXPECT_EQ(sim().dialogs.messages,
            (QStringList{QStringLiteral("Device has been disconnected, reconnect and re-initialize all registers"),
                         QStringLiteral("USB is not Connected")}));
}

}  // namespace
}  // namespace corvane::test
