// `corvane-als script FILE`: the script engine of the script form, run from the
// terminal: one line per row run, a summary, the CSV export when asked.
#include <QCoreApplication>
#include <QFile>

#include "app/HeadlessBoard.h"
#include "app/Subcommands.h"
#include "script/ScriptEngine.h"

namespace corvane {

namespace {

using script::RowOutcome;

struct ReadTotals {
  int passed = 0, failed = 0, decoded = 0;
};

QString RowLine(const script::ScriptTable& table, const RowOutcome& outcome) {
  QString line = table.cell(outcome.row, script::ColLine) + QStringLiteral("  ") + outcome.operation;
  const QString actual = table.cell(outcome.row, script::ColActRd);
  if (table.plan(outcome.row).ReadByteCount > 0)
    line += QStringLiteral("  read ") + (outcome.actRd.isEmpty() ? QStringLiteral("nothing") : outcome.actRd);
  else if (!actual.isEmpty())
    line += QStringLiteral("  ") + actual;  // "Delay 500", "Delay Keypress"
  switch (outcome.verdict) {
    case RowOutcome::Verdict::Pass: line += QStringLiteral("  pass"); break;
    case RowOutcome::Verdict::Fail: line += QStringLiteral("  FAIL"); break;
    case RowOutcome::Verdict::Decoded: line += QStringLiteral("  value ") + outcome.adDecimal.trimmed(); break;
    case RowOutcome::Verdict::None: break;
  }
  return line;
}

}  // namespace

int RunScriptSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString file = request.arguments.value(0);

  int loops = 1;
  if (parser.isSet(QStringLiteral("loops"))) {
    bool ok = false;
    loops = parser.value(QStringLiteral("loops")).toInt(&ok);
    if (!ok || loops < 1)
      return UsageError(QStringLiteral("Invalid value for --loops: \"%1\" (expected a number of passes, 1 or more)")
                            .arg(parser.value(QStringLiteral("loops"))));
  }
  const QString csv = parser.value(QStringLiteral("csv"));
  const bool append = parser.isSet(QStringLiteral("append"));
  if (append && csv.isEmpty()) return UsageError(QStringLiteral("--append needs --csv FILE."));
  // A path that cannot take the CSV is found before the board is touched.
  if (!csv.isEmpty())
    if (const TextWriteResult target = CheckWritableTarget(csv, append); !target.ok)
      return UsageError(QStringLiteral("Cannot write ") + target.error);
  int status = 0;
  const auto address = DeviceAddressOption(parser, &status);
  if (!address) return status;
  {
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly))
      return UsageError(QStringLiteral("Cannot read the script \"%1\": %2").arg(file, probe.errorString()));
  }

  HeadlessBoard board(request.options, !parser.isSet(QStringLiteral("sim-unplugged")));
  if (const auto failed = board.start(*address)) return *failed;

  script::ScriptEngine engine(board.program(), board.form());
  engine.FormLoad();
  board.form().setChecked(script::control::AbortOnFail, parser.isSet(QStringLiteral("abort-on-fail")));
  engine.ScriptPath = file;
  engine.ScriptFileChosen = true;
  if (!engine.LoadScriptFile()) return UsageError(QStringLiteral("Cannot read the script \"%1\".").arg(file));

  ReadTotals totals;
  int pass = 1, lastRow = 0;
  engine.rowRun = [&](const RowOutcome& outcome) {
    if (outcome.row <= lastRow) ++pass;
    lastRow = outcome.row;
    if (outcome.verdict == RowOutcome::Verdict::Pass) ++totals.passed;
    if (outcome.verdict == RowOutcome::Verdict::Fail) ++totals.failed;
    if (outcome.verdict == RowOutcome::Verdict::Decoded) ++totals.decoded;
    const QString prefix = loops > 1 ? QStringLiteral("pass %1  ").arg(pass) : QString();
    PrintLine(stdout, prefix + RowLine(engine.table(), outcome));
  };

  CatchInterrupt();
  if (loops > 1)
    engine.cmdRunContinuous(loops);
  else
    engine.cmdExecAll();
  engine.rowRun = nullptr;

  QString summary = QStringLiteral("reads: %1 passed, %2 failed, %3 decoded").arg(totals.passed).arg(totals.failed).arg(totals.decoded);
  if (loops > 1) summary += QStringLiteral("; passes: %1").arg(board.form().text(script::control::LoopCount));
  PrintLine(stdout, summary);
  if (Interrupted()) PrintLine(stderr, QStringLiteral("Interrupted: the run ended after row %1.").arg(lastRow));

  if (!csv.isEmpty()) {
    const TextWriteResult written = engine.cmdStartRec(csv, append);
    if (!written.ok) return UsageError(QStringLiteral("Cannot write ") + written.error);
  }
  if (Interrupted()) return exitcode::Interrupted;
  return totals.failed > 0 ? exitcode::ReadFailed : exitcode::Ok;
}

}  // namespace corvane
