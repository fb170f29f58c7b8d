// `corvane-als script FILE`: the script engine of the script form, run from the
// terminal: one line per row run, a summary, the CSV export when asked.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/HeadlessBoard.h"
#include "app/StandardOutput.h"
#include "app/Subcommands.h"
#include "script/ScriptEngine.h"

namespace corvane {

namespace {

using script::RowOutcome;

// Counts gathered by the row callback. A row adds to at most one of passed, failed, decoded and
// singleX, but transfersFailed is counted separately, so one row can appear in both failed and
// transfersFailed.
struct RunTotals {
  int passed = 0, failed = 0, decoded = 0, singleX = 0;
  int transfersFailed = 0;  // rows whose write or read did not go through
  bool endedAtPause = false;
};

// "register 05: expected 35, got 34"
QString CompareText(const script::ScriptTable& table, const RowOutcome& outcome) {
  // A row with an empty register cell is named by its device address instead, so the message still
  // says what was read.
  const QString reg = table.cell(outcome.row, script::ColRegAdr);
  return (reg.isEmpty() ? QStringLiteral("device ") + table.cell(outcome.row, script::ColI2cAdr)
                        : QStringLiteral("register ") + reg) +
         QStringLiteral(": expected ") + outcome.expected + QStringLiteral(", got ") +
         (outcome.actRd.isEmpty() ? QStringLiteral("nothing") : outcome.actRd);
}

// "007  1 Reg: R:1  read 34  FAIL  register 05: expected 35, got 34": a row that failed
// says so on its own line, with what was asked and what came back.
QString RowLine(const script::ScriptTable& table, const RowOutcome& outcome) {
  QString line = table.cell(outcome.row, script::ColLine) + QStringLiteral("  ") + outcome.operation;
  const QString actual = table.cell(outcome.row, script::ColActRd);
  // A row that reads bytes shows them, or "nothing" when none came back. For other rows the same
  // column can hold the text of an action, which is shown as it stands.
  if (table.plan(outcome.row).ReadByteCount > 0)
    line += QStringLiteral("  read ") + (outcome.actRd.isEmpty() ? QStringLiteral("nothing") : outcome.actRd);
  else if (!actual.isEmpty())
    line += QStringLiteral("  ") + actual;  // "Delay 500", "Delay Keypress"
  const bool transferFailed = !outcome.transferFailure.isEmpty();
  // Pass is left unsaid when a transfer failed, because the line then ends in FAIL. A Fail verdict
  // adds nothing here, since its reason is appended below.
  switch (outcome.verdict) {
    case RowOutcome::Verdict::Pass:
      if (!transferFailed) line += QStringLiteral("  pass");
      break;
    case RowOutcome::Verdict::Decoded: line += QStringLiteral("  value ") + outcome.adDecimal.trimmed(); break;
    case RowOutcome::Verdict::SingleX: line += QStringLiteral("  not judged (single X)"); break;
    case RowOutcome::Verdict::Fail:
    case RowOutcome::Verdict::None: break;
  }
  QStringList why;
  if (transferFailed) why << outcome.transferFailure;
  // The comparison is left out when the read itself failed, as the bytes judged did not come from
  // the chip. A failed write followed by a mismatching read gives both reasons, joined by "; ".
  if (outcome.verdict == RowOutcome::Verdict::Fail && !outcome.readTransferFailed) why << CompareText(table, outcome);
  if (!why.isEmpty()) line += QStringLiteral("  FAIL  ") + why.join(QStringLiteral("; "));
  if (outcome.pauseCancelled) line += QStringLiteral("  (the pass ends here)");
  return line;
}

// Counts of zero for unjudged rows and failed transfers are omitted. Two passes with 3 passed and
// 1 failed, exported to CSV, give "reads: 3 passed, 1 failed, 0 decoded; passes: 2; the CSV holds
// the last pass".
QString Summary(const RunTotals& totals, int loops, const QString& passes, bool csv) {
  QString summary = QStringLiteral("reads: %1 passed, %2 failed, %3 decoded").arg(totals.passed).arg(totals.failed).arg(totals.decoded);
  if (totals.singleX > 0) summary += QStringLiteral(", %1 not judged (single X)").arg(totals.singleX);
  if (totals.transfersFailed > 0) summary += QStringLiteral("; rows whose transfer failed: %1").arg(totals.transfersFailed);
  if (loops > 1) {
    summary += QStringLiteral("; passes: %1").arg(passes);
    if (csv) summary += QStringLiteral("; the CSV holds the last pass");
  }
  return summary;
}

// A row as one JSON object: {"pass":1,"line":"007","operation":"1 Reg: R:1","read":"34",
// "result":"fail","failure":"register 05: expected 35, got 34"}.
QString RowJson(const script::ScriptTable& table, const RowOutcome& outcome, int pass) {
  QJsonObject o{{QStringLiteral("pass"), pass},
                {QStringLiteral("line"), table.cell(outcome.row, script::ColLine).trimmed()},
                {QStringLiteral("operation"), outcome.operation}};
  const QString actual = table.cell(outcome.row, script::ColActRd);
  // "read" is present for any row that reads bytes, even as an empty text when nothing came back;
  // "action" appears just for rows that read none and have text in that column.
  if (table.plan(outcome.row).ReadByteCount > 0)
    o.insert(QStringLiteral("read"), outcome.actRd);
  else if (!actual.isEmpty())
    o.insert(QStringLiteral("action"), actual);
  const bool transferFailed = !outcome.transferFailure.isEmpty();
  // "done" remains for a row without a verdict and without a failed transfer, such as a delay.
  QString result = QStringLiteral("done");
  switch (outcome.verdict) {
    case RowOutcome::Verdict::Pass: result = QStringLiteral("pass"); break;
    case RowOutcome::Verdict::Decoded:
      result = QStringLiteral("value");
      o.insert(QStringLiteral("value"), outcome.adDecimal.trimmed());
      break;
    case RowOutcome::Verdict::SingleX: result = QStringLiteral("not judged"); break;
    case RowOutcome::Verdict::Fail: result = QStringLiteral("fail"); break;
    case RowOutcome::Verdict::None: break;
  }
  QStringList why;
  if (transferFailed) why << outcome.transferFailure;
  if (outcome.verdict == RowOutcome::Verdict::Fail && !outcome.readTransferFailed) why << CompareText(table, outcome);
  // A reason for failure overrides the result chosen above: a passing comparison after a failed
  // write becomes "fail". A decoded row keeps its "value" entry but also reports "fail".
  if (!why.isEmpty()) {
    result = QStringLiteral("fail");
    o.insert(QStringLiteral("failure"), why.join(QStringLiteral("; ")));
  }
  o.insert(QStringLiteral("result"), result);
  if (outcome.pauseCancelled) o.insert(QStringLiteral("pass_ended"), true);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The pass count arrives as text and is turned into a number; text that is not a number becomes 0.
QString SummaryJson(const RunTotals& totals, const QString& passes) {
  const QJsonObject summary{{QStringLiteral("passed"), totals.passed},
                            {QStringLiteral("failed"), totals.failed},
                            {QStringLiteral("decoded"), totals.decoded},
                            {QStringLiteral("not_judged"), totals.singleX},
                            {QStringLiteral("transfers_failed"), totals.transfersFailed},
                            {QStringLiteral("passes"), passes.trimmed().toInt()}};
  return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("summary"), summary}}).toJson(QJsonDocument::Compact));
}

}  // namespace

// The order matters: options are checked first, then the script is loaded, then the board is
// started and the rows run. A mistake in the options or the script thus ends the run before
// board.start. The CSV is written last, from what the engine holds after the run.
int RunScriptSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString file = request.arguments.value(0);

  int loops = 1;
  if (parser.isSet(QStringLiteral("loops"))) {
    bool ok = false;
    loops = parser.value(QStringLiteral("loops")).toInt(&ok);
    // toInt clears ok for text that is not a number and for one too large for an int; 0 and
    // negative numbers are refused by the second test.
    if (!ok || loops < 1)
      return UsageError(QStringLiteral("Invalid value for --loops: \"%1\" (expected a number of passes, 1 or more)")
                            .arg(parser.value(QStringLiteral("loops"))));
  }
  const QString format = parser.value(QStringLiteral("format")).trimmed().toLower();
  if (parser.isSet(QStringLiteral("format")) && format != QLatin1String("text") && format != QLatin1String("jsonl"))
    return UsageError(QStringLiteral("Invalid value for --format: \"%1\" (text or jsonl)").arg(parser.value(QStringLiteral("format"))));
  const bool json = format == QLatin1String("jsonl");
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

  HeadlessBoard board(request.options, !parser.isSet(QStringLiteral("sim-unplugged")));
  // The script is read once, before the board is set up: the rows take their address
  // from the device address the chip-type choice stores.
  board.program().tx.I2cAddrWrite = *address;
  // The read address is the write address plus one, so 0x72 gives 0x73. The sum is an int and is
  // narrowed back to a byte.
  board.program().tx.I2cAddrRead = static_cast<std::uint8_t>(*address + 1);
  script::ScriptEngine engine(board.program(), board.form());
  // Runs before the abort setting and the script path are filled in, so its own setup cannot
  // overwrite them.
  engine.FormLoad();
  // Set in both directions, so leaving the option out switches the control off whatever state it
  // had.
  board.form().setChecked(script::control::AbortOnFail, parser.isSet(QStringLiteral("abort-on-fail")));
  engine.ScriptPath = file;
  engine.ScriptFileChosen = true;
  // Loading counts as successful when the call returns true and LoadError is empty; a message left
  // behind by a call that returned true still stops the run.
  if (!engine.LoadScriptFile() || !engine.LoadError.isEmpty())
    return UsageError(QStringLiteral("Cannot read the script \"%1\": %2").arg(file, engine.LoadError));

  if (const auto failed = board.start(*address)) return *failed;

  RunTotals totals;
  int pass = 1, lastRow = 0;
  // Called by the engine for each row it reports. It updates the totals and prints the row at
  // once, so output appears while the script is still running.
  engine.rowRun = [&](const RowOutcome& outcome) {
    // Row numbers rise within a pass, so one that does not exceed the previous marks a new pass:
    // rows 1, 2, 3, 1 put the second 1 in pass 2. Using <= also covers a script with a single row,
    // which reports 1, 1.
    if (outcome.row <= lastRow) ++pass;
    lastRow = outcome.row;
    // A read that did not go through judged what the panel shows for it, not what the
    // chip holds: it counts as failed whatever its text compared with.
    if (outcome.readTransferFailed && engine.table().plan(outcome.row).ReadByteCount > 0)
      ++totals.failed;
    else if (outcome.verdict == RowOutcome::Verdict::Pass)
      ++totals.passed;
    else if (outcome.verdict == RowOutcome::Verdict::Fail)
      ++totals.failed;
    else if (outcome.verdict == RowOutcome::Verdict::Decoded)
      ++totals.decoded;
    else if (outcome.verdict == RowOutcome::Verdict::SingleX)
      ++totals.singleX;
    // Outside the verdict chain on purpose: a row whose write failed but whose read compared well
    // counts as passed and as a failed transfer, and the latter still makes the exit status a
    // failure.
    if (!outcome.transferFailure.isEmpty()) ++totals.transfersFailed;
    if (outcome.pauseCancelled) totals.endedAtPause = true;
    const QString prefix = loops > 1 ? QStringLiteral("pass %1  ").arg(pass) : QString();
    stdoutput::Line(json ? RowJson(engine.table(), outcome, pass) : prefix + RowLine(engine.table(), outcome));
  };

  if (loops > 1)
    engine.cmdRunContinuous(loops);
  else
    engine.cmdExecAll();
  // The callback refers to local variables that are destroyed before the engine, so it is detached
  // once the run is over.
  engine.rowRun = nullptr;

  const QString passes = board.form().text(script::control::LoopCount);
  // A single run reports one pass directly; the loop counter's text is used when several passes
  // were asked for.
  stdoutput::Line(json ? SummaryJson(totals, loops > 1 ? passes : QStringLiteral("1"))
                       : Summary(totals, loops, passes, !csv.isEmpty()));
  if (Interrupted()) PrintLine(stderr, QStringLiteral("Interrupted: the run ended after row %1.").arg(lastRow));
  // Stays quiet after an interruption, so a single cause is given for the early end.
  if (totals.endedAtPause && !Interrupted())
    PrintLine(stderr, QStringLiteral("The pass ended at the key-press pause of row %1.").arg(lastRow));

  // Later assignments win: a failed row gives way to an end at a pause, and that to an
  // interruption. A run with failed rows that ended at a pause therefore returns EndedAtPause.
  status = exitcode::Ok;
  if (totals.failed > 0 || totals.transfersFailed > 0) status = exitcode::ReadFailed;
  if (totals.endedAtPause) status = exitcode::EndedAtPause;
  if (Interrupted()) status = InterruptedStatus();
  // Reached after an interrupted or failed run too, so the rows run so far are still exported. A
  // failure to write replaces whatever status was chosen above.
  if (!csv.isEmpty()) {
    const TextWriteResult written = engine.cmdStartRec(csv, append);
    if (!written.ok) status = UsageError(QStringLiteral("Cannot write ") + written.error);
  }
  return stdoutput::Finish(status);
}

}  // namespace corvane
