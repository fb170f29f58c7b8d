#pragma once
// The script engine: loads a script into the grid, runs its rows singly, as a pass or
// in a loop, judges the reads and writes the grid as CSV. It paints the counters,
// buttons and caption of "its form" by control name, so the script form and a run
// from the terminal share every rule.
//
// Handlers of this file group:
//   ScriptLoader.cpp    LoadScriptFile, cmdReload2 and the line kinds (the grid keeps
//                       the file's text and makes a row's first cells from its line)
//   ScriptExecutor.cpp  ExecuteScriptRow, Write_I2C, Read_I2C, the read judgement,
//                       cmdExecAll, cmdRunContinuous, cmdAbort
//   ScriptCsv.cpp       the CSV lines and cmdStartRec
#include <QDateTime>
#include <QString>
#include <functional>

#include "core/Program.h"
#include "core/TextFileWriter.h"
#include "script/ScriptTable.h"

namespace corvane {
class ControlSurface;
}

namespace corvane::script {

// Controls of the script form the engine writes or reads.
namespace control {
inline const QString Form = QStringLiteral("frmScriptOps");
inline const QString ScriptExec = QStringLiteral("frmScriptExec");  // "Script Control" frame
inline const QString TotReads = QStringLiteral("txttotReads");
inline const QString RdPass = QStringLiteral("txtRdPass");
inline const QString RdFails = QStringLiteral("txtRdFails");
inline const QString Running = QStringLiteral("txtRunning");
inline const QString LoopCount = QStringLiteral("txtLoopCount");
inline const QString TotLines = QStringLiteral("txtTotLines");
inline const QString LastLoad = QStringLiteral("txtScriptLine1");
inline const QString ExecAll = QStringLiteral("cmdExecAll");
inline const QString RunContinuous = QStringLiteral("cmdRunContinuous");
inline const QString Abort = QStringLiteral("cmdAbort");
inline const QString Reload = QStringLiteral("cmdReload2");
inline const QString AbortOnFail = QStringLiteral("chkAOF");
inline const QString Status = QStringLiteral("Label18");
}  // namespace control

// What one row run came to, for a caller that reports rows as they run.
struct RowOutcome {
  // SingleX: a wildcard of one "X" that did not match, neither pass nor fail.
  enum class Verdict { None, Pass, Fail, Decoded, SingleX };
  int row = 0;
  QString operation;
  QString actRd;
  QString adDecimal;
  Verdict verdict = Verdict::None;
  // Where a read was judged: what was expected and what came back ("Data_Rd", "Act_Rd").
  QString expected;
  // A transfer of the row that failed, as what was asked and what came back ("write
  // to register 10: expected reply status 02, got 00"); empty when all went through.
  QString transferFailure;
  bool readTransferFailed = false;  // the read itself did not go through (its judgement says no more)
  // The row was a key-press pause and its answer was Cancel.
  bool pauseCancelled = false;
};

// The largest script the loader takes.
constexpr qint64 kMaxScriptBytes = 16LL * 1024 * 1024;

class ScriptEngine {
 public:
  ScriptEngine(Program& program, ControlSurface& form);

  ScriptTable& table() { return table_; }
  const ScriptTable& table() const { return table_; }

  // The engine's share of the form's load: no rows, not running, 24 empty grid rows.
  void FormLoad();

  // Loads the script at ScriptPath ("-": standard input); false when it could not be
  // opened, with the reason in LoadError. The rows read before a read failure stay. A
  // FIFO without a writer and a file over kMaxScriptBytes are refused before any row
  // changes (LoadRefused).
  bool LoadScriptFile();
  void cmdReload2();

  void ExecuteScriptRow(int row, int column);
  void cmdExecAll();
  // Repeats passes until aborted; a pass limit above 0 also ends it after that many.
  void cmdRunContinuous(int passLimit = 0);
  void cmdAbort();

  // A pass or a loop is running (a close of the form waits for it to end).
  bool busy() const { return ScriptRunning || LoopRunning; }

  // Writes the grid to `path`; on success Label18 shows the status line.
  TextWriteResult cmdStartRec(const QString& path, bool append);
  // The name "Browse" proposes: the script path with ".csv" for its extension.
  QString ProposedCsvName() const;

  // Form state.
  int ScriptRowCount = 0;
  bool ScriptFileChosen = false;
  int ScriptReadCount = 0;
  int LinesReadCount = 0;
  QString DefaultI2cAdr;
  bool ScriptRunning = false;
  bool LoopRunning = false;
  // A close of the form waits for the pass: passes and loops end as after "Abort", even
  // when a collection run inside them clears the abort request on its way out.
  bool UnloadRequested = false;
  QString ScriptPath;   // full path held by the script dialog
  QString LoadError;    // why the last load failed, empty after a good one
  bool LoadRefused = false;  // the last load was refused: a FIFO nobody writes, a file too large
  int SelectedRow = 0;  // the grid's selected row, 0 for none

  // The view follows the selected row; a caller may hear of every row run.
  std::function<void(int row)> selectRow;
  std::function<void(const RowOutcome&)> rowRun;
  // Date and time of day for "Last Load" and the CSV status line.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 private:
  void setSelectedRow(int row);
  void runI2cStep(int row, int failsAtRowStart, RowOutcome& outcome);
  // What failed, empty when the write went through.
  QString Write_I2C(int row, int writeTotal);
  // The number of data bytes that came back; what failed in `failure`.
  int Read_I2C(int row, QString* failure);
  // `held`: the bytes TxBuf holds for the row's read, as hexadecimal text (what did not
  // arrive reads as zeros).
  void judgeRead(int row, int failsAtRowStart, bool complete, const QString& held, RowOutcome& outcome);
  void delayRow(int ms);
  void countFail(int row, int failsAtRowStart, RowOutcome& outcome);
  void releaseLinkAfterSingleStep();

  int counter(const QString& name) const;
  void setCounter(const QString& name, int value);
  void letEventsRun(int times = 1);
  void pause(int ms);

  Program& p_;
  ControlSurface& form_;
  ScriptTable table_;
};

}  // namespace corvane::script
