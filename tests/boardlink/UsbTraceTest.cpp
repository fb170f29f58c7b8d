// The USB trace: one flushed line per library call and notification, in a fixed form.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "boardlink/UsbTrace.h"
#include "support/OtherUser.h"
#include "support/SimFixture.h"

namespace corvane::test {
namespace {

// Answers every IN request with the same reply.
class FixedReplyFirmware : public sim::BoardFirmware {
 public:
  explicit FixedReplyFirmware(std::vector<std::uint8_t> reply) : reply_(std::move(reply)) {}
  void commandReceived(std::uint8_t, const std::uint8_t*, std::size_t) override {}
  // The reply does not depend on the command sent before. The returned number is how many bytes
  // arrived, and taking the smaller of the two sizes keeps the copy inside the caller's buffer.
  std::optional<std::size_t> replyRequested(std::uint8_t, std::uint8_t* out, std::size_t length) override {
    const std::size_t n = std::min(reply_.size(), length);
    std::copy_n(reply_.begin(), n, out);
    return n;
  }

 private:
  std::vector<std::uint8_t> reply_;
};

QStringList linesOf(const QByteArray& bytes) {
  QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  // Each trace line ends in a newline, so the split leaves an empty last element: "a\nb\n" gives
  // a, b and an empty string. Dropping it makes the size the number of lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A board-link session over the simulated board, traced into a buffer.
struct TracedRig {
  // The tracer keeps working with the rig's library, the sink and the clock, so rig and sink are
  // declared before it and outlive it.
  TracedRig() : tracer(rig.usb, sink, rig.clock) {
    sink.open(QIODevice::WriteOnly);
    // The tracer takes the library's place before a test calls UsbInit, so the trace covers the
    // session from its first call.
    rig.program.env.usb = &tracer;
    InitColours(rig.program.colours);
    form.addRegisterRows();
    rig.program.link.CurrentForm = &form;
    rig.program.link.StartupForm = &form;
  }
  QStringList lines() const { return linesOf(sink.data()); }

  SimRig rig;
  QBuffer sink;
  TracingUsbLibrary tracer;
  FakeSurface form;
};

TEST(UsbTrace, LinkSessionShowsCallsAttachAndTransfersInTheirFixedForm) {
  TracedRig t;
  Program& p = t.rig.program;
  UsbInit(p);
  UsbOpen(p);
  t.rig.settle();
  ASSERT_TRUE(p.link.UsbAttached);
  const UsbHandle device = p.link.hUsbDevice;
  const QString dev = QString::number(device);

  p.link.KeepLinkOpen = true;
  // This rig does not wire the full set of forms, so the test sets the endpoint and the chip's two
  // addresses itself. They appear in the trace as pipe 2 and as the bytes 88 and 89.
  p.tx.I2cEndpoint = 2;
  p.tx.I2cAddrWrite = 0x88;
  p.tx.I2cAddrRead = 0x89;
  // The number at the start of a line is the clock's time. Moving it to 12 separates the transfers
  // and the shutdown from the opening lines, which are stamped 0.
  t.rig.clock.advance(12);
  const qsizetype before = t.lines().size();
  t.form.setText(QStringLiteral("txtRegHex_1"), QStringLiteral("04"));
  WriteRegisterRow(p, 1);
  ReadRegisterRow(p, 0);
  const QStringList all = t.lines();

  const QString vendor = QStringLiteral("0x") + Hex4(CORVANE_DEFAULT_VENDOR_ID);
  // An attach leaves two lines, one for the notification and one for the answer the program gave
  // to it. SetInterface is a call the program makes while attaching.
  EXPECT_TRUE(all.contains(QStringLiteral("0 Attach device=") + dev));
  EXPECT_TRUE(all.contains(QStringLiteral("0 SetInterface status=0 device=%1 interface=0 alt=0").arg(dev)));
  EXPECT_TRUE(all.contains(QStringLiteral("0 Attach device=%1 accepted=1").arg(dev)));
  ASSERT_FALSE(all.filter(QRegularExpression(QStringLiteral("^0 Init status=0 vendor=%1 product=0x2005 ").arg(vendor))).isEmpty())
      << all.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(all.filter(QRegularExpression(QStringLiteral("^\\d+ GetDeviceInfo status=0 device=%1 info=\\d+$").arg(dev))).size(), 1);

  const QStringList transfers = all.mid(before);
  // The write gives one line and the read two, its command and its reply. Any further library call
  // in between would change this number.
  ASSERT_EQ(transfers.size(), 3) << transfers.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(transfers[0], QStringLiteral("12 OUT pipe=2 len=4 status=0 moved=4 data=00 88 01 04"));
  EXPECT_EQ(transfers[1], QStringLiteral("12 OUT pipe=2 len=3 status=0 moved=3 data=01 89 00"));
  QStringList replyBytes;
  // After the read TxBuf holds the reply, so the expected text is built from it instead of
  // assuming what the simulated chip's register contains.
  for (std::uint8_t b : p.tx.TxBuf) replyBytes << Hex2(b);
  EXPECT_EQ(transfers[2], QStringLiteral("12 IN pipe=130 len=6 status=0 moved=6 data=") + replyBytes.join(QLatin1Char(' ')));

  UsbShutdown(p);
  const QStringList end = t.lines();
  EXPECT_TRUE(end.contains(QStringLiteral("12 ResetPipe status=0 device=%1 pipe=1").arg(dev)));
  EXPECT_FALSE(end.filter(QRegularExpression(QStringLiteral("^12 Uninit status=0 driver=\\d+$"))).isEmpty());
}

TEST(UsbTrace, InShowsTheBytesThatArrivedAndFailuresTheirStatus) {
  FakeClock clock;
  FixedReplyFirmware firmware({0x01, 0x05, 0x00, 0x00, 0x00, 0x00});
  sim::SimulatedUsbLibrary usb(clock, firmware);
  QBuffer sink;
  sink.open(QIODevice::WriteOnly);
  TracingUsbLibrary tracer(usb, sink, clock);

  UsbHandle device = 0;
  UsbEventTable events;
  // The notification arrives during Init, as the check of device right after it shows. The tracer
  // therefore has to accept a SetInterface call while its own Init is still under way.
  events.attach = [&](UsbHandle d) {
    device = d;
    return tracer.SetInterface(d, 0, 0) == 0;
  };
  UsbHandle driver = 0;
  ASSERT_EQ(tracer.Init(&driver, UsbMatch{CORVANE_DEFAULT_VENDOR_ID, kBoardProductId, {}}, events), 0u);
  ASSERT_NE(device, 0u);
  clock.advance(13);
  const qsizetype before = linesOf(sink.data()).size();

  std::uint8_t buffer[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // 99 is not a possible length for these transfers, so it shows that the tracer passes the moved
  // count back to the caller.
  std::uint32_t done = 99;
  EXPECT_EQ(tracer.Transfer(device, kPipeSensorIn, true, buffer, 6, &done, kTransferTimeoutMs), 0u);
  EXPECT_EQ(done, 6u);
  // A short reply is not an error: the status stays 0, while moved and the data show just the two
  // bytes that arrived. The rest of the buffer, left from the transfer before, must not be
  // printed.
  usb.faults().shortReplyBytes = 2;
  EXPECT_EQ(tracer.Transfer(device, kPipeSensorIn, true, buffer, 6, &done, kTransferTimeoutMs), 0u);
  EXPECT_EQ(done, 2u);
  usb.faults().shortReplyBytes = -1;
  usb.faults().timeoutNextTransfers = 1;
  std::uint8_t packet[3] = {0x02, 0x89, 0x02};
  // A failed OUT line still shows the whole packet although moved is 0, so the trace tells which
  // command was lost. A failure status is written in hex, success as a plain 0.
  EXPECT_EQ(tracer.Transfer(device, kPipeSensorOut, false, packet, 3, &done, kTransferTimeoutMs), usbstatus::Timeout);

  const QStringList lines = linesOf(sink.data()).mid(before);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("13 IN pipe=130 len=6 status=0 moved=6 data=01 05 00 00 00 00"));
  EXPECT_EQ(lines[1], QStringLiteral("13 IN pipe=130 len=6 status=0 moved=2 data=01 05"));
  EXPECT_EQ(lines[2], QStringLiteral("13 OUT pipe=2 len=3 status=0x20000004 moved=0 data=02 89 02"));
  // Closes the driver while the event table and the variables its callback refers to still exist.
  tracer.Uninit(driver);
}

TEST(UsbTrace, EachLineIsOnTheFileAtOnceAndDetachIsTraced) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("trace.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  SimRig rig;
  TracingUsbLibrary tracer(rig.usb, file, rig.clock);
  rig.program.env.usb = &tracer;
  UsbInit(rig.program);
  rig.clock.advance(40);
  rig.usb.unplug();

  // The tracer's file is still open here, so a second reader sees only what has already been
  // flushed.
  QFile reader(file.fileName());
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  const QStringList lines = linesOf(reader.readAll());
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("40 Detach device="))) << lines.last().toStdString();
  // The tracer is destroyed before the rig at the end of the test, so the program must be finished
  // with it by then.
  UsbShutdown(rig.program);
  rig.settle();
}

TEST(UsbTrace, OpeningRefusesWhatCannotTakeATraceAndNeverBlocks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Another user's link in a shared sticky folder, to a file only root may write: the
  // trace opens as every output does, so the link is not followed.
  const QString shared = dir.filePath(QStringLiteral("shared"));
  const QString victim = dir.filePath(QStringLiteral("victim"));
  const QString link = shared + QStringLiteral("/trace.txt");
  // Giving a link to another user needs root's rights. Without them the link's case gets an empty
  // path and is skipped in the loop.
  if (RunningAsRoot()) {
    ASSERT_TRUE(QDir().mkdir(shared));
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    QFile old(victim);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("root's own\n");
    old.close();
    ::chmod(QFile::encodeName(victim).constData(), 0600);
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the target.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kOtherUid, kOtherUid), 0);
  }
  const struct {
    QString path;
    const char* reason;  // after "PATH: "; empty: opens
  } cases[] = {
      {dir.filePath(QStringLiteral("missing/trace.txt")), "No such file or directory"},
      {dir.path(), "Is a directory"},
      {fifo, "nothing is reading this FIFO (No such device or address)"},  // refused at once, not waited for
      {dir.filePath(QStringLiteral("trace.txt")), ""},
      {RunningAsRoot() ? link : QString(),
       "Permission denied (a link in a shared folder, owned by another user, is not followed)"},
  };
  for (const auto& c : cases) {
    if (c.path.isEmpty()) continue;
    SCOPED_TRACE(c.path.toStdString());
    QFile file;
    QString error;
    EXPECT_EQ(OpenTraceFile(file, c.path, &error), *c.reason == 0);
    // The error text starts with the path on failure and is empty on success.
    EXPECT_EQ(error, *c.reason ? c.path + QStringLiteral(": ") + QString::fromLatin1(c.reason) : QString());
  }
  if (RunningAsRoot()) {
    QFile old(victim);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The refused open must not have emptied or changed the file behind the link.
    EXPECT_EQ(old.readAll(), QByteArray("root's own\n"));
  }

  // With a reader, the FIFO takes the trace and the lines reach the reader.
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  // A non-blocking open for reading succeeds although the FIFO has no writer yet. It has to come
  // first, since the trace refuses a FIFO without a reader.
  ASSERT_GE(reader, 0);
  QFile file;
  QString error;
  ASSERT_TRUE(OpenTraceFile(file, fifo, &error)) << error.toStdString();
  SimRig rig;
  TracingUsbLibrary tracer(rig.usb, file, rig.clock);
  rig.program.env.usb = &tracer;
  UsbInit(rig.program);
  char bytes[64] = {};
  // One byte is held back so that the zeroed array still ends the text.
  EXPECT_GT(::read(reader, bytes, sizeof bytes - 1), 0);
  // Init's line carries its status and so follows the call's return. The attach notification
  // raised during the call therefore comes first.
  EXPECT_TRUE(QByteArray(bytes).startsWith("0 Attach device=")) << bytes;
  EXPECT_FALSE(tracer.failed());
  UsbShutdown(rig.program);
  rig.settle();
  ::close(reader);
}

// A reader slower than the trace: the pipe fills, and the trace waits for room instead of
// losing lines.
TEST(UsbTrace, ASlowReaderOfAFifoGetsEveryLine) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  QFile file;
  QString error;
  // The trace is opened before the reading thread starts. With no writer on the FIFO, the thread's
  // first read would report the end of the file and stop.
  ASSERT_TRUE(OpenTraceFile(file, fifo, &error)) << error.toStdString();
  // The smallest pipe there is, read a little at a time: the writer meets a full pipe
  // again and again.
  const int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  // The system may round the size up and returns the one it set, so the later check uses this
  // value.
  ASSERT_GT(capacity, 0);
  ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  QByteArray received;
  std::thread slow([&] {
    char chunk[256];
    for (;;) {
      const ssize_t n = ::read(reader, chunk, sizeof chunk);
      if (n <= 0) break;  // end of file: the trace was closed
      received.append(chunk, static_cast<qsizetype>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  SimRig rig;
  constexpr int kCalls = 2000;  // some 70 KB of trace, many times the pipe
  {
    TracingUsbLibrary tracer(rig.usb, file, rig.clock);
    // The link was never initialised here, so the check below leaves the status value open and
    // looks at the start and end of each line.
    for (int i = 0; i < kCalls; ++i) tracer.ResetPipe(0x100, 1);
    EXPECT_FALSE(tracer.failed());
  }
  // Closing must come before the join: the reader stops at the end of the file, which it sees once
  // the last writer is gone. After the join, received can be read without a lock.
  file.close();
  slow.join();
  ::close(reader);
  const QStringList lines = linesOf(received);
  ASSERT_EQ(lines.size(), kCalls);
  // At a capacity of 4096 this asks for more than 32768 bytes, so the text cannot have fitted in
  // the pipe at once.
  EXPECT_GT(received.size(), 8 * capacity);
  for (const QString& line : lines)
    ASSERT_TRUE(line.startsWith(QStringLiteral("0 ResetPipe status=")) && line.endsWith(QStringLiteral(" pipe=1")))
        << line.toStdString();
}

TEST(UsbTrace, AFailedWriteIsReportedOnceWithTheSystemsReasonAndTheLinkGoesOn) {
  QFile full;
  QString error;
  // This device opens normally and fails when written to, so the error appears during tracing and
  // not at the open.
  ASSERT_TRUE(OpenTraceFile(full, QStringLiteral("/dev/full"), &error)) << error.toStdString();
  SimRig rig;
  TracingUsbLibrary tracer(rig.usb, full, rig.clock);
  QStringList reports;
  // Set before UsbInit, so that the first failing write already finds it.
  tracer.setFailureReport([&reports](const QString& reason) { reports << reason; });
  rig.program.env.usb = &tracer;
  UsbInit(rig.program);
  UsbOpen(rig.program);
  EXPECT_TRUE(rig.program.link.UsbLinkReady);  // the link does not depend on its trace
  EXPECT_TRUE(tracer.failed());
  // Init and open make several traced calls, yet the list holds a single reason.
  EXPECT_EQ(reports, QStringList{QStringLiteral("No space left on device")});
  UsbShutdown(rig.program);
  rig.settle();
}

TEST(UsbTrace, CallsFromTwoThreadsNeverShareALine) {
  TracedRig t;
  UsbInit(t.rig.program);
  // The handle is already known after UsbInit, so the test does not need UsbOpen.
  const UsbHandle device = t.rig.program.link.UsbUserData.hDevice;
  constexpr int kCalls = 300;
  auto reset = [&](std::uint32_t pipe) {
    for (int i = 0; i < kCalls; ++i) t.tracer.ResetPipe(device, pipe);
  };
  const qsizetype before = t.lines().size();
  std::thread other(reset, 1u);
  reset(2u);
  // The buffer is read only after both threads have finished writing to it.
  other.join();
  const QStringList lines = t.lines().mid(before);
  ASSERT_EQ(lines.size(), 2 * kCalls);
  // The pattern is anchored at both ends, so a line with a piece of another inside it fails.
  // Either pipe number is accepted because the order in which the two threads' lines mix is not
  // fixed.
  const QRegularExpression form(QStringLiteral("^0 ResetPipe status=0 device=%1 pipe=[12]$").arg(device));
  for (const QString& line : lines) ASSERT_TRUE(form.match(line).hasMatch()) << line.toStdString();
  UsbShutdown(t.rig.program);
  t.rig.settle();
}

}  // namespace
}  // namespace corvane::test
