#include "shell/CommandLine.h"

#include <QCoreApplication>

#include "shell/frmStartup.h"
#include "sim/SceneOptions.h"

namespace corvane {

namespace {

const QString kSimulate = QStringLiteral("simulate");
const QString kChip = QStringLiteral("chip");
const QString kUsbTrace = QStringLiteral("usb-trace");
const QString kVendorId = QStringLiteral("vendor-id");

QString chipNames() {
  QStringList names;
  for (int i = 1; !ChipTypeForIndex(i).isEmpty(); ++i) names << ChipTypeForIndex(i);
  return names.join(QStringLiteral(", "));
}

LaunchRequest failure(const QString& text) {
  LaunchRequest request;
  request.outcome = LaunchRequest::Outcome::Error;
  request.text = text;
  return request;
}

}  // namespace

int ChipIndexFromName(const QString& name) {
  for (int i = 1; !ChipTypeForIndex(i).isEmpty(); ++i) {
    if (ChipTypeForIndex(i).compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i;
  }
  return 0;
}

std::optional<std::uint16_t> ParseVendorId(const QString& text) {
  QString digits = text.trimmed();
  if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) digits = digits.mid(2);
  if (digits.isEmpty() || digits.size() > 4) return std::nullopt;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

void AddLaunchOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Bench tool for the LXQ6540/6542/6547/6549 light and proximity "
                                                  "sensors on their USB evaluation board."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({kSimulate, QStringLiteral("Run on the simulated evaluation board instead of a real one.")});
  parser.addOption({kChip,
                    QStringLiteral("Choose this chip type as soon as a board is attached (%1).").arg(chipNames()),
                    QStringLiteral("type")});
  parser.addOption({kUsbTrace, QStringLiteral("Write a line per USB library call to this file."),
                    QStringLiteral("file")});
  parser.addOption({kVendorId,
                    QStringLiteral("USB vendor ID of the board (default 0x%1).")
                        .arg(QString::number(CORVANE_DEFAULT_VENDOR_ID, 16).toUpper()),
                    QStringLiteral("0xNNNN")});
  sim::AddSceneOptions(parser);
}

LaunchRequest ParseLaunchOptions(QCommandLineParser& parser, const QStringList& arguments) {
  if (!parser.parse(arguments)) {
    LaunchRequest request = failure(parser.errorText());
    request.unknownOption = true;
    return request;
  }

  LaunchRequest request;
  if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
    request.outcome = LaunchRequest::Outcome::ShowHelp;
    request.text = parser.helpText();
    return request;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    request.outcome = LaunchRequest::Outcome::ShowVersion;
    request.text = QCoreApplication::applicationName() + QLatin1Char(' ') + QStringLiteral(CORVANE_VERSION) +
                   QLatin1Char('\n');
    return request;
  }
  if (!parser.positionalArguments().isEmpty())
    return failure(QStringLiteral("Unexpected argument \"%1\".").arg(parser.positionalArguments().first()));

  LaunchOptions& options = request.options;
  options.simulate = parser.isSet(kSimulate);
  if (parser.isSet(kChip)) {
    const QString name = parser.value(kChip);
    options.chipIndex = ChipIndexFromName(name);
    if (options.chipIndex == 0)
      return failure(QStringLiteral("Unknown chip type \"%1\"; choose one of %2.").arg(name, chipNames()));
  }
  options.usbTraceFile = parser.value(kUsbTrace);
  if (parser.isSet(kVendorId)) {
    const QString text = parser.value(kVendorId);
    const auto vendorId = ParseVendorId(text);
    if (!vendorId) return failure(QStringLiteral("Invalid vendor ID \"%1\"; expected 0xNNNN.").arg(text));
    options.vendorId = *vendorId;
  }
  QString sceneError;
  if (!sim::SceneFromOptions(parser, options.scene, &sceneError)) return failure(sceneError);
  return request;
}

}  // namespace corvane
