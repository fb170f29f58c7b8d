#include "app/Application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/PanelWiring.h"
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
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"
#include "ui/QtDialogService.h"

namespace corvane {

namespace {

void print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  if (!text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stream);
  std::fflush(stream);
}

// Help, version and a wrong chip or vendor ID are answered before any window system
// is needed. Options the parser does not know may be Qt's own (-platform ...): those
// are judged once QApplication has taken its share.
std::optional<int> AnswerWithoutWindows(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  AddLaunchOptions(parser);
  const LaunchRequest request = ParseLaunchOptions(parser, arguments);
  switch (request.outcome) {
    case LaunchRequest::Outcome::ShowHelp: {
      // No application object yet to tell the parser the program's name.
      QString text = request.text;
      print(stdout, text.replace(QStringLiteral("<executable_name>"), QFileInfo(arguments.first()).fileName()));
      return 0;
    }
    case LaunchRequest::Outcome::ShowVersion:
      print(stdout, request.text);
      return 0;
    case LaunchRequest::Outcome::Error:
      if (request.unknownOption) return std::nullopt;
      print(stderr, request.text);
      return kUsageExitCode;
    case LaunchRequest::Outcome::Run:
      break;
  }
  return std::nullopt;
}

}  // namespace

int RunApplication(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("corvane-als"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
  if (const auto status = AnswerWithoutWindows(argc, argv)) return *status;

  QApplication app(argc, argv);
  QCommandLineParser parser;
  AddLaunchOptions(parser);
  const LaunchRequest request = ParseLaunchOptions(parser, QApplication::arguments());
  if (request.outcome != LaunchRequest::Outcome::Run) {
    print(request.outcome == LaunchRequest::Outcome::Error ? stderr : stdout, request.text);
    return request.outcome == LaunchRequest::Outcome::Error ? kUsageExitCode : 0;
  }
  const LaunchOptions& options = request.options;

  SteadyClock clock;
  std::unique_ptr<sim::SimBoard> simBoard;
  std::unique_ptr<UsbLibrary> backend;
  if (options.simulate) {
    simBoard = std::make_unique<sim::SimBoard>(clock, options.scene);
    auto simulated = std::make_unique<sim::SimulatedUsbLibrary>(clock, *simBoard, true);
    // The simulated board answers to whatever vendor ID the program looks for.
    simulated->setVendorId(options.vendorId);
    backend = std::move(simulated);
  } else {
    backend = std::make_unique<LibusbLibrary>();
  }
  UsbLibrary* usb = backend.get();

  QFile traceFile;
  std::unique_ptr<TracingUsbLibrary> tracer;
  if (!options.usbTraceFile.isEmpty()) {
    traceFile.setFileName(options.usbTraceFile);
    if (!traceFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      print(stderr, QStringLiteral("Cannot write the USB trace \"%1\": %2").arg(options.usbTraceFile,
                                                                               traceFile.errorString()));
      return 1;
    }
    tracer = std::make_unique<TracingUsbLibrary>(*usb, traceFile, clock);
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

  int status = 0;
  {
    frmStartup startup(program);
    LivePanelHost panel(program, startup);
    startup.setPanelHost(&panel);
    chipChoice = std::make_unique<ChipAutoChoice>(program, startup, options.chipIndex);

    startup.Form_Load();
    startup.show();
    chipChoice->arm();
    status = QApplication::exec();

    // Closing the last window without unloading the start-up form still releases the
    // link, so the library's thread is gone before the state it writes.
    if (program.link.hDriver != 0) UsbShutdown(program);
    chipChoice.reset();
  }
  return status;
}

}  // namespace corvane
