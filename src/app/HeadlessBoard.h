#pragma once
// What a subcommand run from the terminal has instead of the windows: the board
// (simulated or real, with the USB trace), the program's services on the terminal
// (messages on standard error, the key-press pause asked on standard input, Ctrl-C
// as "Abort"), and the board set up as the chip-type choice leaves it.
#include <QCommandLineParser>
#include <QFile>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/EventPump.h"
#include "core/NamedControls.h"
#include "core/Program.h"
#include "core/UiDispatcher.h"
#include "shell/CommandLine.h"

namespace corvane {

class TracingUsbLibrary;
namespace sim {
struct SimBoardSet;
class SimulatedUsbLibrary;
}  // namespace sim

// Exit statuses of the subcommands.
namespace exitcode {
constexpr int Ok = 0;
constexpr int ReadFailed = 1;
constexpr int Usage = kUsageExitCode;  // also a file that cannot be read or written
constexpr int NoBoard = 3;       // no usable board: none attached, or its link could not be opened
constexpr int EndedAtPause = 4;   // a key-press pause was answered "q" or met the end of input
constexpr int Interrupted = 130;  // Ctrl-C ended the run early (143 SIGTERM, 129 SIGHUP)
constexpr int OutputBroken = 141; // standard output's reader went away (as a SIGPIPE death shows)
}  // namespace exitcode

// Messages go to standard error. The OK / Cancel pause asks on a terminal (Enter
// continues, "q" aborts); without one it continues and says so.
class TerminalDialogs : public DialogService {
 public:
  // While the board is gone, its first message is said and the rest, each transfer's
  // "USB is not Connected", are not; a board back lets the next one be said again.
  std::function<bool()> boardGone;
  MessageResult message(const QString& text, MessageButtons buttons = MessageButtons::Ok) override;
  QString openFile(const FileDialogRequest&) override { return {}; }
  QString saveFile(const FileDialogRequest&) override { return {}; }
  void beep() override {}

 private:
  bool goneSaid_ = false;
};

// Lets Qt's events run; a Ctrl-C since the start, or standard output failing, asks
// the running pass to stop. A subcommand may act at these points as a user would
// (press "Stop").
class TerminalPump : public EventPump {
 public:
  explicit TerminalPump(Program& program) : p_(program) {}
  void letEventsRun() override;
  std::function<void()> onEvents;

 private:
  Program& p_;
};

// Ctrl-C, SIGTERM and SIGHUP from now on end the pass after its current row instead of
// the program; a second one ends the program at once.
void CatchInterrupt();
bool Interrupted();
// The status of a run one of them ended: 130 (SIGINT), 143 (SIGTERM), 129 (SIGHUP).
int InterruptedStatus();
// What the sliced waits look at (Services::stopRequest).
const std::atomic<int>& StopRequest();

// One line on standard error; on standard output through the checked writer
// (StandardOutput.h).
void PrintLine(std::FILE* stream, const QString& text);

// The device address of --address: one or two hexadecimal digits below FF.
std::optional<std::uint8_t> ParseDeviceAddress(const QString& text);

// Prints the one line of a usage error and gives its exit status.
int UsageError(const QString& text);

// The --address of a subcommand (88 when not given); on a bad value the usage line is
// printed and `*status` holds the exit status.
std::optional<std::uint8_t> DeviceAddressOption(const QCommandLineParser& parser, int* status);

class HeadlessBoard {
 public:
  // `plugged`: the simulated board starts plugged in (--sim-unplugged leaves it out).
  // `backend`, when given, is the USB library instead of the one the options choose.
  HeadlessBoard(const LaunchOptions& options, bool plugged, std::unique_ptr<UsbLibrary> backend = nullptr);
  ~HeadlessBoard();
  HeadlessBoard(const HeadlessBoard&) = delete;
  HeadlessBoard& operator=(const HeadlessBoard&) = delete;

  // The USB trace, when asked for; false with the reason when it cannot be written.
  bool openTrace(QString* error);
  // Library up, the attach awaited, the link opened and kept open, the GPIO form
  // loaded, the chip's address pair stored. False when there is no usable board: none
  // attached in the wait, or one attached whose link could not be opened.
  bool attach(std::uint8_t address);
  // The trace, then the attach, each failure printed as its one line: the exit
  // status when the subcommand cannot go on, none when the board is ready.
  std::optional<int> start(std::uint8_t address);

  // The board attached at the start has gone (a detach, or a transfer that found it
  // missing).
  bool boardGone() const;

  // Waits up to `waitMs` for the board that went away (the same port path or serial)
  // to be back with its link open, in slices of at most 100 ms, letting events run;
  // once a second the boards passed over are offered again. True when it is back;
  // false past the wait, on a stop signal, or when `stop` says so.
  bool awaitReturn(std::int64_t waitMs, const std::function<bool()>& stop = nullptr);

  // What the attached boards say about a board not taken (BoardChoiceFailure).
  QString boardChoiceFailure() const;

  Program& program() { return program_; }
  NamedControls& form() { return form_; }
  TerminalPump& pump() { return pump_; }

 private:
  const LaunchOptions options_;
  std::unique_ptr<Clock> clock_;  // steady, or virtual with --sim-virtual-time
  std::unique_ptr<sim::SimBoardSet> simBoards_;
  std::unique_ptr<UsbLibrary> backend_;
  QFile traceFile_;
  std::unique_ptr<TracingUsbLibrary> tracer_;
  TerminalDialogs dialogs_;
  QueuedUiDispatcher ui_;
  Program program_;
  TerminalPump pump_{program_};
  NamedControls form_;
  std::uint32_t initStatus_ = 0;  // what starting the USB library answered
};

}  // namespace corvane
