// `corvane-als registers`: optional register writes, then R0..R8 read and shown in
// hexadecimal with their fields, through the register table's own access routines.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <vector>

#include "app/HeadlessBoard.h"
#include "app/StandardOutput.h"
#include "app/Subcommands.h"
#include "chip/RegisterMap.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"

namespace corvane {

namespace {

// A write request that has passed ParseWrite: reg is 0 to 8 and not read-only, and hex is one or
// two upper-case digits. The value stays text because it is later placed in a text control.
struct RegisterWrite {
  int reg;
  QString hex;
};

// "REG=HEX": register 0..8 (or R0..R8), one or two hexadecimal digits.
std::optional<RegisterWrite> ParseWrite(const QString& text, QString* error) {
  // The limit of two hexadecimal digits keeps the value within one byte. "r3=a" captures "3" and
  // "a", while "R9=00" and "R3=100" do not match.
  static const QRegularExpression form(QStringLiteral("^[Rr]?([0-8])=([0-9A-Fa-f]{1,2})$"));
  const auto match = form.match(text.trimmed());
  if (!match.hasMatch()) {
    *error = QStringLiteral("Invalid value for --write: \"%1\" (expected REG=HEX, register 0 to 8, value 00 to FF)").arg(text);
    return std::nullopt;
  }
  const int reg = match.captured(1).toInt();
  // Refusing a read-only register here ends the run while the command line is still being checked,
  // before the board is started.
  if (regmap::IsReadOnly(reg)) {
    *error = QStringLiteral("Invalid value for --write: \"%1\" (register %2 is part of the read-only data word)").arg(text).arg(reg);
    return std::nullopt;
  }
  return RegisterWrite{reg, match.captured(2).toUpper()};
}

// Goes through the whole field table and keeps the entries of this register, in table order. A
// register without entries gives an empty text.
QString FieldsText(int reg, std::uint8_t value) {
  QStringList parts;
  for (const regmap::RegisterField& field : regmap::kFields)
    if (field.reg == reg) parts << QStringLiteral("%1=%2").arg(QString::fromLatin1(field.name)).arg(field.get(value));
  return parts.join(QLatin1Char(' '));
}

// {"register":0,"name":"Opr","ok":true,"value":26,"hex":"1A","fields":{"Operation":0,…}}
QString RegisterJson(int reg, bool ok, std::uint8_t value) {
  QJsonObject o{{QStringLiteral("register"), reg},
                {QStringLiteral("name"), QString::fromLatin1(regmap::kRegisterHeaders[static_cast<std::size_t>(reg)])},
                {QStringLiteral("ok"), ok}};
  // A failed read leaves out value, hex and fields, so a consumer must look at "ok" before reading
  // them.
  if (ok) {
    o.insert(QStringLiteral("value"), value);
    o.insert(QStringLiteral("hex"), Hex2(value));
    QJsonObject fields;
    for (const regmap::RegisterField& field : regmap::kFields)
      if (field.reg == reg) fields.insert(QString::fromLatin1(field.name), field.get(value));
    o.insert(QStringLiteral("fields"), fields);
  }
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

// All --write options are parsed before the board starts, so one bad value means that none of them
// is carried out. The writes then run in command-line order, followed by the reads, which
// therefore show the registers after the writes.
int RunRegistersSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString format = parser.value(QStringLiteral("format")).trimmed().toLower();
  if (parser.isSet(QStringLiteral("format")) && format != QLatin1String("text") && format != QLatin1String("jsonl"))
    return UsageError(QStringLiteral("Invalid value for --format: \"%1\" (text or jsonl)").arg(parser.value(QStringLiteral("format"))));
  // Without --format the text is empty, which selects the plain text form.
  const bool json = format == QLatin1String("jsonl");
  std::vector<RegisterWrite> writes;
  for (const QString& text : parser.values(QStringLiteral("write"))) {
    QString error;
    const auto write = ParseWrite(text, &error);
    if (!write) return UsageError(error);
    writes.push_back(*write);
  }
  int status = 0;
  const auto address = DeviceAddressOption(parser, &status);
  if (!address) return status;

  HeadlessBoard board(request.options, !parser.isSet(QStringLiteral("sim-unplugged")));
  if (const auto failed = board.start(*address)) return *failed;
  Program& p = board.program();
  NamedControls& form = board.form();

  // A stop signal ends the run after the access in progress.
  for (const RegisterWrite& w : writes) {
    if (Interrupted()) break;
    // WriteRegisterRow is given just the register number, so the digits have to be in that
    // register's text control before the call.
    form.setText(arrayName(QStringLiteral("txtRegHex"), w.reg), w.hex);
    WriteRegisterRow(p, w.reg);
  }
  bool failed = false;
  for (int reg = 0; reg < regmap::kRegisterCount && !Interrupted(); ++reg) {
    ReadRegisterRow(p, reg);
    // Both conditions describe the access just made, so they are taken before the next
    // ReadRegisterRow. The transfer must have gone through and the status byte must be 1.
    const bool ok = p.tx.UsbTransferOk && p.tx.LastStatusByte == 1;
    const std::uint8_t value = p.tx.RegReadShadow[static_cast<std::size_t>(reg)];
    // The negative width pads the name on the right to five characters, so the values line up:
    // register 0 holding 26 starts "R0 Opr    1A".
    QString line = QStringLiteral("R%1 %2  ").arg(reg).arg(QString::fromLatin1(regmap::kRegisterHeaders[static_cast<std::size_t>(reg)]), -5);
    line += ok ? Hex2(value) + QStringLiteral("  ") + FieldsText(reg, value) : QStringLiteral("--  read failed");
    // One failed read marks the whole run as failed, but the remaining registers are still read.
    failed = failed || !ok;
    if (!stdoutput::Line(json ? RegisterJson(reg, ok, value) : line)) break;  // a reader gone ends the run as Ctrl-C would
  }
  // An interruption takes precedence over a failed read in the exit status. Its message goes to
  // stderr, which keeps JSON lines on standard output parseable.
  if (Interrupted()) {
    PrintLine(stderr, QStringLiteral("Interrupted: not every register was written and read."));
    return stdoutput::Finish(InterruptedStatus());
  }
  return stdoutput::Finish(failed ? exitcode::ReadFailed : exitcode::Ok);
}

}  // namespace corvane
