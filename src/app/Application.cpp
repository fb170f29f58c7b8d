#include "app/Application.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/BoardListing.h"
#include "app/PanelWiring.h"
#include "app/StandardOutput.h"
#include "core/FileNames.h"
#include "app/Subcommands.h"
#include "app/WindowSignals.h"
#include "boardlink/Link.h"
#include "boardlink/UsbTrace.h"
#include "boardlink/libusb/LibusbLibrary.h"
#include "core/Clock.h"
#include "core/EventPump.h"
#include "core/Program.h"
#include "core/UiDispatcher.h"
#include "shell/ChipAutoChoice.h"
#include "shell/CommandLine.h"
#include "shell/frmStartup.h"
#include "sim/SimBoardControl.h"
#include "sim/SimBoardSet.h"
#include "sim/SimulatedUsbLibrary.h"
#include "simwindow/frmSimBoard.h"
#include "ui/QtDialogService.h"
#include "viewer/frmLogViewer.h"

namespace corvane {

namespace {

void print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = EncodeFileName(text);
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  if (!text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stream);
  std::fflush(stream);
}

QStringList argumentsOf(int argc, char** argv) {
  QStringList arguments;
  // An argument's bytes are kept, so a file name that is not UTF-8 opens as typed.
  for (int i = 0; i < argc; ++i) arguments << DecodeFileName(QByteArray(argv[i]));
  return arguments;
}

// The simulated board's window opens at the bottom of the screen, clear of the
// start-up form and the panel, which open at the top. Its frame is not known yet: the
// window corrects its place once it is framed (KeepInsideScreen).
void PlaceBesideTheForms(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  window.move(area.left(), std::max(area.top(), area.bottom() + 1 - window.frameGeometry().height()));
}

int RunWindows(const LaunchOptions& options, int argc, char** argv) {
  // A trace that cannot be written is refused before any window appears.
  QFile traceFile;
  QString traceError;
  if (!options.usbTraceFile.isEmpty() && !OpenTraceFile(traceFile, options.usbTraceFile, &traceError)) {
    print(stderr, QStringLiteral("Cannot write the USB trace ") + traceError);
    return 1;
  }

  QApplication app(argc, argv);
  SteadyClock clock;
  std::unique_ptr<sim::SimBoardSet> simBoards;
  std::unique_ptr<UsbLibrary> backend;
  std::unique_ptr<sim::SimBoardControl> simControl;
  if (options.simulate) {
    simBoards = std::make_unique<sim::SimBoardSet>(clock, options.scene, options.simBoards, !options.simUnplugged);
    auto simulated = std::make_unique<sim::SimulatedUsbLibrary>(clock, simBoards->bench);
    // The simulated board answers to whatever vendor ID the program looks for.
    simulated->setVendorId(options.vendorId);
    simulated->faults().latencyMs = options.simLatencyMs;
    simControl = std::make_unique<sim::SimBoardControl>(simBoards->pointers(), *simulated);
    backend = std::move(simulated);
  } else {
    backend = std::make_unique<LibusbLibrary>();
  }
  UsbLibrary* usb = backend.get();

  std::unique_ptr<TracingUsbLibrary> tracer;
  if (traceFile.isOpen()) {
    tracer = std::make_unique<TracingUsbLibrary>(*usb, traceFile, clock);
    tracer->setFailureReport([path = options.usbTraceFile](const QString& reason) {
      print(stderr, QStringLiteral("The USB trace \"%1\" stopped: %2").arg(path, reason));
    });
    usb = tracer.get();
  }

  std::unique_ptr<ChipAutoChoice> chipChoice;
  AttachWatchUsbLibrary watched(*usb, [&chipChoice] {
    if (chipChoice) chipChoice->attachAccepted();
  });

  QtEventPump pump;
  QtDialogService dialogs;
  QueuedUiDispatcher ui;
  Program program;
  program.env.usb = &watched;
  program.env.pump = &pump;
  program.env.clock = &clock;
  program.env.dialogs = &dialogs;
  program.env.ui = &ui;
  program.env.vendorId = options.vendorId;
  program.env.board = options.board.toStdString();

  int status = 0;
  {
    // The form gets its menus and sizes in the wait after the USB library's start, where
    // setting up the image readers and the desktop font costs the first window nothing.
    frmStartup startup(program, nullptr, nullptr, frmStartup::Completion::InUsbWait);
    LivePanelHost panel(program, startup);
    startup.setPanelHost(&panel);
    WindowSignals stopSignals([&panel] { panel.exitProgram(); });
    chipChoice = std::make_unique<ChipAutoChoice>(program, startup, options.chipIndex);

    std::unique_ptr<frmSimBoard> simWindow;
    const auto showSimBoard = [&simWindow, &simControl](bool activate) {
      if (!simWindow) {
        simWindow = std::make_unique<frmSimBoard>(*simControl);
        PlaceBesideTheForms(*simWindow);
      }
      simWindow->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
      simWindow->show();
      simWindow->raise();
      if (activate) simWindow->activateWindow();
    };
    const auto openSimBoard = [showSimBoard] { showSimBoard(true); };
    if (simControl) {
      startup.setSimBoardOpener(openSimBoard);
      panel.setSimBoardOpener(openSimBoard);
    }
    // The log viewer: made on first use, asked for a log each time.
    std::unique_ptr<frmLogViewer> logViewer;
    const auto openSampleLog = [&logViewer, &dialogs] {
      if (!logViewer) logViewer = std::make_unique<frmLogViewer>(dialogs);
      logViewer->mnuOpenLog_Click();
      if (!logViewer->hasLogs()) return;
      logViewer->show();
      logViewer->raise();
      logViewer->activateWindow();
    };
    startup.setSampleLogOpener(openSampleLog);
    panel.setSampleLogOpener(openSampleLog);

    startup.Form_Load();
    startup.show();
    // Opened at start, the window stands beside the start-up form, whose chip list keeps
    // the keyboard.
    if (simControl && options.simWindow) {
      showSimBoard(false);
      // A platform that activates every window it shows is asked for the form again.
      startup.raise();
      startup.activateWindow();
    }
    chipChoice->arm();
    if (!startup.isUnloaded()) status = QApplication::exec();
    status = stopSignals.status(status);

    // Closing the last window without unloading the start-up form still releases the
    // link, so the library's thread is gone before the state it writes.
    if (program.link.hDriver != 0) UsbShutdown(program);
    chipChoice.reset();
  }
  return status;
}

}  // namespace

int RunApplication(int argc, char** argv) {
  // A reader that goes away (a pipe to "head", a FIFO trace) shows as a failed write
  // where the program writes, never as the end of the program.
  stdoutput::IgnoreBrokenPipeSignal();
  QCoreApplication::setApplicationName(QStringLiteral("corvane-als"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
  // The desktop entry's id: docks and task bars tie the windows to the launcher and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.corvane.AlsDemonstration"));

  // Everything about the command line is settled before an application object exists:
  // help, version, usage errors and the subcommands need no display.
  QCommandLineParser parser;
  const LaunchRequest request = ParseLaunchOptions(parser, argumentsOf(argc, argv), Subcommands());
  switch (request.outcome) {
    case LaunchRequest::Outcome::ShowHelp:
    case LaunchRequest::Outcome::ShowVersion:
    case LaunchRequest::Outcome::ShowUdevRule:
      stdoutput::Text(request.text.endsWith(QLatin1Char('\n')) ? request.text : request.text + QLatin1Char('\n'));
      return stdoutput::Finish(0);
    case LaunchRequest::Outcome::Error:
      print(stderr, request.text);
      print(stderr, QStringLiteral("Run \"%1 --help\" for the options.").arg(QCoreApplication::applicationName()));
      return kUsageExitCode;
    case LaunchRequest::Outcome::ListBoards:
      return stdoutput::Finish(RunListBoards(request.options));
    case LaunchRequest::Outcome::Run:
      break;
  }
  // Whatever a subcommand ends with, a standard output that failed has the last word.
  if (!request.subcommand.isEmpty()) return stdoutput::Finish(RunSubcommand(request, parser, argc, argv));
  return RunWindows(request.options, argc, argv);
}

}  // namespace corvane
