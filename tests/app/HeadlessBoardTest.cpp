// The board of the subcommands, on a USB library the test hands it: a board that is
// there but cannot be used is no usable board.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "app/HeadlessBoard.h"
#include "core/Clock.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"

namespace corvane::test {
namespace {

// What `run` writes on standard error.
template <typename Run>
QByteArray StandardErrorOf(Run run) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("stderr"));
  // Text still buffered from earlier goes to the real standard error, not into the capture.
  std::fflush(stderr);
  // The descriptor itself is redirected, so writes that bypass stdio are caught too; this copy is
  // what restores it afterwards.
  const int saved = ::dup(STDERR_FILENO);
  std::FILE* capture = std::fopen(QFile::encodeName(path).constData(), "w");
  ::dup2(::fileno(capture), STDERR_FILENO);
  run();
  // Flushed while the descriptor still points at the file, or buffered output of the run would
  // miss the capture.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(capture);
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both rows have the board plugged in and differ only in whether the device information request
// fails, so the refused row shows that an attached board without a working link ends with NoBoard.
TEST(HeadlessBoardTest, BoardWhoseDeviceInformationFailsIsNoUsableBoard) {
  const struct {
    const char* name;
    bool plugged;
    bool infoFails;
    std::optional<int> status;
    const char* err;
  } cases[] = {
      {"usable", true, false, std::nullopt, ""},
      {"device information refused", true, true, exitcode::NoBoard, "A board attached, but its link could not be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    sim::SimBoard board(clock);
    auto usb = std::make_unique<sim::SimulatedUsbLibrary>(clock, board, c.plugged);
    // Set before the library is moved into the headless board, as the pointer here is empty
    // afterwards.
    usb->faults().failDeviceInfo = c.infoFails;
    HeadlessBoard headless(LaunchOptions{}, c.plugged, std::move(usb));
    std::optional<int> status;
    const QByteArray err = StandardErrorOf([&] { status = headless.start(0x88); });
    // An empty status means start() gave no exit code.
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    const Program& p = headless.program();
    // Attached is expected in both rows; link readiness is what tells them apart.
    EXPECT_TRUE(p.link.UsbAttached);
    EXPECT_EQ(p.link.UsbLinkReady.load(), !c.infoFails);
  }
}

// A USB library that will not start: the board behind it is never looked for.
class LibraryThatWillNotStart : public sim::SimulatedUsbLibrary {
 public:
  using sim::SimulatedUsbLibrary::SimulatedUsbLibrary;
  std::uint32_t Init(UsbHandle*, const UsbMatch&, const UsbEventTable&) override { return usbstatus::NotInitialised; }
};

TEST(HeadlessBoardTest, LibraryThatWillNotStartIsSaidAsSuchNotAsAMissingBoard) {
  FakeClock clock;
  sim::SimBoard board(clock);
  // The simulated board is plugged in here, so a report of a missing board would be false.
  HeadlessBoard headless(LaunchOptions{}, true, std::make_unique<LibraryThatWillNotStart>(clock, board, true));
  std::optional<int> status;
  const QByteArray err = StandardErrorOf([&] { status = headless.start(0x88); });
  EXPECT_EQ(status, exitcode::NoBoard);
  EXPECT_TRUE(err.contains("The USB library could not be started (USB status 0x20000003).")) << err.toStdString();
  EXPECT_FALSE(err.contains("No board attached")) << err.toStdString();
}

}  // namespace
}  // namespace corvane::test
