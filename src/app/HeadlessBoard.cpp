/*
 * Gives a terminal subcommand its board, its messages and its stop handling in place of windows.
 * The constructor picks the USB library and points the program's services at the object's own
 * members; start() then installs the signal handler, wraps the library for tracing if asked, and
 * attaches. That order matters, because attaching uses whichever library the program points at by
 * then. One atomic signal number is the shared stop state: the pump turns it into an abort
 * request, and the prompt and the board wait read it directly.
 */
#include "app/HeadlessBoard.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "app/StandardOutput.h"
#include "boardlink/BoardList.h"
#include "boardlink/Link.h"
#include "core/FileNames.h"
#include "core/TextRules.h"
#include "core/WholeFileReader.h"
#include "boardlink/UsbTrace.h"
#include "boardlink/frmGPIO.h"
#include "boardlink/libusb/LibusbLibrary.h"
#include "core/ProgramEvents.h"
#include "sim/SimBoardSet.h"
#include "sim/SimulatedUsbLibrary.h"

namespace corvane {

namespace {

// Set by the signal handler, read by the pump and the sliced waits: the only state a
// handler may touch. The number of the first stop signal (SIGINT, SIGTERM, SIGHUP).
std::atomic<int> stopSignal{0};

extern "C" void OnStopSignal(int signal) {
  // The exchange stores only over 0, so the first signal's number is kept and later decides the
  // exit status.
  int none = 0;
  // A second signal ends the program at once: the first one's ending has not finished.
  if (!stopSignal.compare_exchange_strong(none, signal)) ::_exit(128 + signal);
}

}  // namespace

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a pause waiting on the terminal is woken
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool Interrupted() { return stopSignal.load() != 0; }

int InterruptedStatus() {
  const int signal = stopSignal.load();
  // SIGTERM is 15 and gives 143. With no signal recorded the answer is 130, the same as for SIGINT
  // (128 + 2).
  return signal == 0 ? exitcode::Interrupted : 128 + signal;
}

const std::atomic<int>& StopRequest() { return stopSignal; }

void PrintLine(std::FILE* stream, const QString& text) {
  if (stream == stdout) {
    stdoutput::Line(text);
    return;
  }
  const QByteArray bytes = EncodeFileName(text) + '\n';  // a file's name as its bytes
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

std::optional<std::uint8_t> ParseDeviceAddress(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  const int value = HexVal(text);
  // Two digits at most keep the value within 0 to 255, so with FF refused the cast below cannot
  // lose anything.
  if (value >= 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

MessageResult TerminalDialogs::message(const QString& text, MessageButtons buttons) {
  if (buttons == MessageButtons::Ok) {
    // With the board gone, the first message finds goneSaid_ false, is printed and sets it; later
    // ones return early. Only a message that arrives while the board is present clears the flag.
    // Without a boardGone callback every message is printed.
    const bool gone = boardGone && boardGone();
    if (gone && goneSaid_) return MessageResult::Ok;
    goneSaid_ = gone;
    PrintLine(stderr, text);
    return MessageResult::Ok;
  }
  if (!isatty(STDIN_FILENO)) {
    PrintLine(stderr, text + QStringLiteral(" (standard input is not a terminal: continuing)"));
    return MessageResult::Ok;
  }
  const QByteArray prompt = EncodeFileName(text + QStringLiteral(" [Enter continues, q aborts] "));
  std::fwrite(prompt.constData(), 1, static_cast<std::size_t>(prompt.size()), stderr);
  std::fflush(stderr);
  char answer[64] = {};
  // A terminal the parent left non-blocking is waited on as a blocking one would be.
  while (std::fgets(answer, sizeof answer, stdin) == nullptr) {
    if (!std::ferror(stdin) || (errno != EAGAIN && errno != EWOULDBLOCK)) return MessageResult::Cancel;  // end of input
    // The stream's error flag is sticky: left set, a later end of input could pass for another
    // EAGAIN and keep the loop going.
    std::clearerr(stdin);
    if (!WaitUntilReadable(STDIN_FILENO) || Interrupted()) return MessageResult::Cancel;  // Ctrl-C
  }
  // Only the first character counts: "quit" aborts like "q", and a bare Enter continues.
  return (answer[0] == 'q' || answer[0] == 'Q') ? MessageResult::Cancel : MessageResult::Ok;
}

void TerminalPump::letEventsRun() {
  QCoreApplication::processEvents();
  // The flag is only raised here, never lowered, and it is set before onEvents runs so that the
  // hook already sees it.
  if (Interrupted() || stdoutput::Failed()) p_.script.AbortRequest = true;
  if (onEvents) onEvents();
}

HeadlessBoard::HeadlessBoard(const LaunchOptions& options, bool plugged, std::unique_ptr<UsbLibrary> backend)
    : options_(options),
      // The virtual clock's wall time starts at the real one: its time stamps are
      // those of a run that started now and went as fast as its waits passed.
      clock_(options.simVirtualTime ? std::unique_ptr<Clock>(std::make_unique<FakeClock>(0, SteadyClock().wallMs()))
                                    : std::unique_ptr<Clock>(std::make_unique<SteadyClock>())),
      backend_(std::move(backend)) {
  if (backend_) {
    // The caller's library.
  } else if (options.simulate) {
    // The boards and the simulated library share *clock_, so the virtual clock, when chosen,
    // drives both.
    simBoards_ = std::make_unique<sim::SimBoardSet>(*clock_, options.scene, options.simBoards, plugged);
    auto simulated = std::make_unique<sim::SimulatedUsbLibrary>(*clock_, simBoards_->bench);
    simulated->setVendorId(options.vendorId);
    simulated->faults().latencyMs = options.simLatencyMs;
    simulated->faults().withholdReplies = options.simFaults.repliesWithheld;
    simulated->faults().shortReplyBytes = options.simFaults.shortReplyBytes;
    simulated->faults().unplugAfterTransfers = options.simFaults.unplugAfterTransfers;
    simulated->faults().replugAfterMs = options.simFaults.replugAfterMs;
    if (options.simFaults.chipSilent)
      for (const auto& board : simBoards_->boards) board->setChipPresent(false);
    // The faults are set before this move because backend_ only exposes the general UsbLibrary
    // interface.
    backend_ = std::move(simulated);
  } else {
    backend_ = std::make_unique<LibusbLibrary>();
  }
  // These are plain pointers to members, valid because the object cannot be copied and outlives
  // its program. openTrace() later replaces the library pointer with the tracer.
  program_.env.usb = backend_.get();
  program_.env.pump = &pump_;
  program_.env.clock = clock_.get();
  program_.env.dialogs = &dialogs_;
  program_.env.ui = &ui_;
  program_.env.vendorId = options.vendorId;
  program_.env.board = options.board.toStdString();
  program_.env.appendsTakenBack = true;
  dialogs_.boardGone = [this] { return boardGone(); };
  program_.env.stopRequest = &stopSignal;
}

// Asks backend_ directly, so this listing does not pass through the tracer. An empty answer also
// covers a failed listing, and start() then falls back to its general message.
QString HeadlessBoard::boardChoiceFailure() const {
  UsbMatch match;
  match.vendorId = options_.vendorId;
  std::vector<UsbBoardListing> boards;
  if (!backend_ || backend_->ListBoards(match, &boards) != usbstatus::Success) return {};
  return BoardChoiceFailure(boards, options_.board.toStdString());
}

bool HeadlessBoard::boardGone() const { return program_.link.UsbDetached || !program_.link.UsbAttached; }

bool HeadlessBoard::awaitReturn(std::int64_t waitMs, const std::function<bool()>& stop) {
  Program& p = program_;
  // Path and serial are copied before events run, since the link's own fields can change when
  // another board attaches.
  const std::string path = p.link.BoardPath;
  const std::string serial = p.link.BoardSerial;
  // A board without a serial can be recognised only by its port; one with a serial may return on a
  // different port.
  const auto same = [&] { return p.link.BoardPath == path || (!serial.empty() && p.link.BoardSerial == serial); };
  const std::int64_t start = clock_->nowMs();
  std::int64_t lastOffer = 0;
  for (;;) {
    LetEventsRun(p);
    // Checked before the time limit, so a board already back counts even when waitMs is 0.
    if (!boardGone() && p.link.UsbLinkReady && same()) return true;
    const std::int64_t waited = clock_->nowMs() - start;
    if (waited >= waitMs || Interrupted() || (stop && stop())) return false;
    // Whole seconds are compared: at 999 ms the quotient is 0 and nothing is offered, at 1000 ms
    // it is 1 and one offer goes out, and the next waits for 2000 ms.
    if (p.env.usb && waited / 1000 > lastOffer) {
      lastOffer = waited / 1000;
      p.env.usb->offerBoardsAgain();
      // Skips the sleep so that events caused by the offer run at once.
      continue;
    }
    // The last slice is cut to fit: a wait of 250 ms sleeps about 100, 100 and 50.
    clock_->sleepMs(std::min<std::int64_t>(100, waitMs - waited));
  }
}

HeadlessBoard::~HeadlessBoard() {
  // Must happen in the body, while the library, tracer, clock and dialogs that the program points
  // at still exist.
  if (program_.link.hDriver != 0) UsbShutdown(program_);
  program_.link.CurrentForm = nullptr;
}

bool HeadlessBoard::openTrace(QString* error) {
  if (options_.usbTraceFile.isEmpty()) return true;
  if (!OpenTraceFile(traceFile_, options_.usbTraceFile, error)) return false;
  // The tracer wraps backend_ by reference, so backend_ has to stay in place for as long as the
  // tracer is used.
  tracer_ = std::make_unique<TracingUsbLibrary>(*backend_, traceFile_, *clock_);
  tracer_->setFailureReport([path = options_.usbTraceFile](const QString& reason) {
    PrintLine(stderr, QStringLiteral("The USB trace \"%1\" stopped: %2").arg(path, reason));
  });
  program_.env.usb = tracer_.get();
  return true;
}

bool HeadlessBoard::attach(std::uint8_t address) {
  Program& p = program_;
  p.link.CurrentForm = &form_;
  p.link.StartupForm = &form_;
  InitColours(p.colours);
  // Both flags are cleared before UsbInit so that what is read afterwards comes from this attach
  // and not an earlier one.
  p.link.UsbAttached = false;
  p.link.UsbDetached = false;
  UsbInit(p);
  // Kept at once because UsbStatus is shared with the later link calls; start() uses this copy to
  // tell a library failure from a missing board.
  initStatus_ = static_cast<std::uint32_t>(p.link.UsbStatus.load());
  // A library that did not start reports no board: waiting for one is waiting for nothing.
  if (initStatus_ != 0) return false;
  SleepMs(p, 20);
  p.link.KeepLinkOpen = false;
  UsbOpen(p);
  // Pending events run before the check, so a detach already queued can still show in the flags.
  LetEventsRun(p);
  if (!p.link.UsbAttached || !p.link.UsbLinkReady) return false;
  KeepLinkForChip(p, address);
  p.tx.I2cEndpoint = 2;
  LetEventsRun(p);
  return true;
}

int UsageError(const QString& text) {
  PrintLine(stderr, text);
  return exitcode::Usage;
}

std::optional<std::uint8_t> DeviceAddressOption(const QCommandLineParser& parser, int* status) {
  const QString text =
      parser.isSet(QStringLiteral("address")) ? parser.value(QStringLiteral("address")) : QStringLiteral("88");
  const auto address = ParseDeviceAddress(text);
  // `*status` is written only on a bad value, so callers must test the returned address first.
  if (!address)
    *status = UsageError(QStringLiteral("Invalid value for --address: \"%1\" (expected hexadecimal 0 to FE)").arg(text));
  return address;
}

std::optional<int> HeadlessBoard::start(std::uint8_t address) {
  // From here on a signal ends the run as Ctrl-C does, also while the board is awaited.
  CatchInterrupt();
  QString error;
  if (!openTrace(&error))
    return UsageError(QStringLiteral("Cannot write the USB trace ") + error);
  if (!attach(address)) {
    // Tested first because an interrupted wait also makes attach() return false and would
    // otherwise be reported as a missing board.
    if (Interrupted()) {
      PrintLine(stderr, QStringLiteral("Interrupted while the board was awaited."));
      return InterruptedStatus();
    }
    // The causes go from most to least specific: library not started, link not opened, board
    // passed over, then nothing attached. All of them end with the same status.
    if (initStatus_ != 0)
      PrintLine(stderr, QStringLiteral("The USB library could not be started (USB status 0x%1).")
                            .arg(initStatus_, 8, 16, QLatin1Char('0')));
    else if (program_.link.UsbAttached)
      PrintLine(stderr, QStringLiteral("A board attached, but its link could not be opened (USB status 0x%1).")
                            .arg(static_cast<std::uint32_t>(program_.link.UsbStatus.load()), 8, 16, QLatin1Char('0')));
    else if (const QString why = boardChoiceFailure(); !why.isEmpty())
      PrintLine(stderr, why);
    else
      PrintLine(stderr, QStringLiteral("No board attached within the attach wait."));
    return exitcode::NoBoard;
  }
  return std::nullopt;
}

}  // namespace corvane
