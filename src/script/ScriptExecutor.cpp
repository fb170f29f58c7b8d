// Running script rows: a single step, a pass ("Run All Steps"), a loop ("Loop Cont"),
// the I2C write and read of a row and the judgement of what was read.
#include <algorithm>
#include <optional>

#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "core/ControlSurface.h"
#include "core/DialogService.h"
#include "core/ProgramEvents.h"
#include "core/UsbLibrary.h"
#include "script/ScriptEngine.h"

namespace corvane::script {

namespace {

// Byte i of a hexadecimal field: characters 2i+1 and 2i+2 of its text, in text order.
// A missing second character leaves a one-digit pair.
std::uint8_t FieldByte(const QString& field, int i) {
  return static_cast<std::uint8_t>(HexVal(field.mid(2 * i, 2)) & 0xFF);
}

// What a row's transfer is said to address: "register 10", or "device 88" for a device
// without internal register.
QString TransferTarget(const ScriptTable& table, int row) {
  return table.plan(row).RegByteCount > 0 ? QStringLiteral("register ") + table.cell(row, ColRegAdr)
                                          : QStringLiteral("device ") + table.cell(row, ColI2cAdr);
}

// The library's status of a failed transfer in words.
QString UsbTrouble(std::uint32_t status) {
  switch (status) {
    case usbstatus::Timeout: return QStringLiteral("time-out");
    case usbstatus::NoDevice: return QStringLiteral("the board is gone");
    case usbstatus::InvalidHandle:
    case usbstatus::NotInitialised: return QStringLiteral("the board link is down");
    default: return QStringLiteral("USB status 0x") + QString::number(status, 16).toUpper();
  }
}

// "1 byte", "3 bytes".
QString Bytes(qint64 n) { return QString::number(n) + (n == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes")); }

// The reply's count byte, and a word for the count the device gives when it did not answer.
QString StatusByteText(std::uint8_t status) {
  return Hex2(status) + (status == 0 ? QStringLiteral(" (the device did not answer)") : QString());
}

// The wildcard value of a read: "XXXX" a word whose first byte read is the low byte,
// "XX" a byte, each at the first "X"; nothing for a single "X" or no wildcard.
std::optional<QString> WildcardValue(const QString& expected, const QString& bytes) {
  const auto at = expected.indexOf(QLatin1Char('X'));
  if (at < 0) return std::nullopt;
  // The four-character test has to come first, because "XXXX" also contains "XX". With "12XXXX"
  // expected and "123401" read, the wildcard starts at character 2: lo is 0x34 = 52, hi is 0x01 =
  // 1, and the result is 1 * 256 + 52 = 308.
  if (expected.contains(QLatin1String("XXXX"))) {
    const int lo = HexVal(bytes.mid(at, 2));
    const int hi = HexVal(bytes.mid(at + 2, 2));
    return QStringLiteral("  ") + QString::number(hi * 256 + lo);
  }
  if (expected.contains(QLatin1String("XX"))) return QStringLiteral("  ") + QString::number(HexVal(bytes.mid(at, 2)));
  return std::nullopt;
}

}  // namespace

ScriptEngine::ScriptEngine(Program& program, ControlSurface& form) : p_(program), form_(form) {}

void ScriptEngine::FormLoad() {
  ScriptRowCount = 0;
  ScriptRunning = false;
  UnloadRequested = false;
  table_.resetRows(24);
}

// The pass and fail counts live in the text of their controls and are parsed back here, so
// rewriting such a text changes the count.
int ScriptEngine::counter(const QString& name) const { return RoundHalfEven(LeadingNumber(form_.text(name))); }

void ScriptEngine::setCounter(const QString& name, int value) { form_.setText(name, QString::number(value)); }

void ScriptEngine::letEventsRun(int times) {
  for (int k = 0; k < times; ++k) LetEventsRun(p_);
}

void ScriptEngine::pause(int ms) { SleepMs(p_, ms); }

void ScriptEngine::setSelectedRow(int row) {
  SelectedRow = row;
  if (selectRow) selectRow(row);
}

void ScriptEngine::releaseLinkAfterSingleStep() {
  // The chip-type choice keeps the link open for the whole program: a row that closed
  // it would leave the panel's register accesses failing.
  if (p_.link.UsbLinkReady && !ScriptRunning && !p_.link.KeepLinkOpen) {
    UsbClose(p_);
    pause(100);
  }
}

// Runs one row for both a single step and a pass; the caller must have made it the selected row
// first. Events are let through at several points, so the selection, the grid and the abort flag
// can change while the row is running.
void ScriptEngine::ExecuteScriptRow(int row, int /*column*/) {
  // Taken before events run, so countFail can tell whether this row raised the count.
  const int failsAtRowStart = counter(control::RdFails);
  letEventsRun();
  // A row that is no longer selected is dropped without reaching rowRun. Outside a pass the link
  // is closed as well, unless KeepLinkOpen is set.
  if (row != SelectedRow) {
    if (!ScriptRunning) {
      if (p_.link.UsbLinkReady && !p_.link.KeepLinkOpen) {
        pause(200);
        UsbClose(p_);
      }
      pause(200);
      letEventsRun(1000);
    }
    return;
  }
  // A reload while this row waited may have taken the row away.
  if (row < 1 || row > table_.rows()) return;

  RowOutcome outcome;
  outcome.row = row;
  table_.setCellBack(row, ColI2cAdr, kCellRed);
  const QString address = table_.cell(row, ColI2cAdr);
  outcome.operation = table_.cell(row, ColOperation);
  const RowPlan plan = std::as_const(table_).plan(row);

  if (outcome.operation != QLatin1String("NOP")) {
    // The cases are tried in order: -1 waits for a key press, 1 or more is a timed delay, and only
    // then does the address matter. Command rows that set an address have delay 0 and no byte
    // counts, so they reach runI2cStep and leave it without a transfer.
    if (plan.RowDelay == -1) {
      table_.setCell(row, ColActRd, QStringLiteral("Delay Keypress"));
      letEventsRun();
      const MessageResult answer =
          p_.env.dialogs ? p_.env.dialogs->message(QStringLiteral("Script Pause Line :") + QString::number(row) +
                                                       QStringLiteral(" Click OK to Continue, Cancel to Abort"),
                                                   MessageButtons::OkCancel)
                         : MessageResult::Ok;
      if (answer == MessageResult::Cancel) {
        p_.script.AbortRequest = true;
        outcome.pauseCancelled = true;
      }
      for (int k = 0; k < 2; ++k) {
        letEventsRun();
        pause(100);
      }
      letEventsRun();
    } else if (plan.RowDelay >= 1) {
      table_.setCell(row, ColActRd, QStringLiteral("Delay ") + QString::number(plan.RowDelay));
      letEventsRun();
      delayRow(plan.RowDelay);
    } else if (HexVal(address) >= 255) {
      // The read address is the write address plus one in a single byte: 0xFE gives 0xFF, but 0xFF
      // would wrap round to 0x00, so 255 and above are turned away here.
      if (p_.env.dialogs)
        p_.env.dialogs->message(QStringLiteral("Illegal I2C address Script Row ") + SignedText(row) +
                                QStringLiteral(" Value = ") + address);
    } else {
      runI2cStep(row, failsAtRowStart, outcome);
    }
  }

  // A reload during the row may have left fewer rows, and setCellBack would grow the grid to hold
  // a missing one.
  if (row <= table_.rows()) table_.setCellBack(row, ColI2cAdr, kCellGreen);
  letEventsRun();
  releaseLinkAfterSingleStep();
  letEventsRun();
  if (rowRun) rowRun(outcome);
}

void ScriptEngine::runI2cStep(int row, int failsAtRowStart, RowOutcome& outcome) {
  const RowPlan plan = std::as_const(table_).plan(row);
  p_.tx.I2cAddrWrite = static_cast<std::uint8_t>(HexVal(table_.cell(row, ColI2cAdr)) & 0xFF);
  p_.tx.I2cAddrRead = static_cast<std::uint8_t>(p_.tx.I2cAddrWrite + 1);
  // Register bytes count only along with data bytes: 1 register and 2 write bytes make 3, while a
  // row with just a register makes 0 and transfers nothing.
  const int writeTotal = plan.WriteByteCount == 0 ? 0 : plan.RegByteCount + plan.WriteByteCount;
  const int readTotal = plan.ReadByteCount == 0 ? 0 : plan.RegByteCount + plan.ReadByteCount;

  if (!ScriptRunning) {
    pause(100);
    if (!p_.link.UsbLinkReady) UsbOpen(p_);
    pause(100);
    letEventsRun(1000);
  }
  if (writeTotal == 0 && readTotal == 0) return;
  QStringList failures;
  const auto notSent = [&](const char* what) {
    failures << QString::fromLatin1(what) + TransferTarget(table_, row) + QStringLiteral(": not sent, the board link is down");
  };
  if (writeTotal >= 1) {
    if (p_.link.UsbLinkReady) {
      if (const QString failed = Write_I2C(row, writeTotal); !failed.isEmpty()) failures << failed;
    } else {
      notSent("write to ");
    }
  }
  // Cleared before the read so that a value from an earlier pass is not mistaken for a new one; a
  // row that only writes ends with it blank.
  table_.setCell(row, ColActRd, QString());
  if (readTotal >= 1) {
    // Only bytes that came back are shown and judged: no link means no transfer, and a
    // short reply is never completed from the zeros the buffer was cleared to.
    QString failed;
    int arrived = 0;
    const bool sent = p_.link.UsbLinkReady;
    if (sent) {
      arrived = Read_I2C(row, &failed);
    } else {
      notSent("read of ");
    }
    if (!failed.isEmpty()) failures << failed;
    outcome.readTransferFailed = !sent || !failed.isEmpty();
    // With 4 bytes planned and 2 arrived, actual ends with 4 hex digits for the grid and held with
    // 8 for the wildcard in judgeRead.
    const int shown = std::min(arrived, plan.ReadByteCount);
    QString actual, held;
    for (int k = 1; k <= plan.ReadByteCount; ++k) {
      // Without a transfer nothing arrived: the buffer's bytes are another row's.
      const QString byte = Hex2(sent ? ReplyByte(p_, static_cast<std::size_t>(k)) : std::uint8_t{0});
      held += byte;
      if (k <= shown) actual += byte;
    }
    table_.setCell(row, ColActRd, actual);
    outcome.actRd = actual;
    judgeRead(row, failsAtRowStart, arrived >= plan.ReadByteCount, held, outcome);
  }
  outcome.transferFailure = failures.join(QStringLiteral("; "));
  letEventsRun();
}

// Sends the row's write and checks the status byte that answers it. The result is empty on
// success, otherwise a text naming the first thing that failed.
QString ScriptEngine::Write_I2C(int row, int writeTotal) {
  const RowPlan plan = std::as_const(table_).plan(row);
  const QString reg = table_.cell(row, ColRegAdr);
  const QString data = table_.cell(row, ColDataWr);
  const auto endpoint = static_cast<std::uint32_t>(p_.tx.I2cEndpoint);
  letEventsRun();
  PrepareTransfer(p_, endpoint, static_cast<std::uint32_t>(writeTotal + 2));
  auto& buf = p_.tx.TxBuf;
  // Packet layout: count, write address, register bytes, data bytes. The count leaves out itself
  // and the address, hence writeTotal + 2 above: 1 register and 2 data bytes give a count of 3 in
  // a packet of 5.
  buf[0] = static_cast<std::uint8_t>(writeTotal & 0xFF);
  buf[1] = p_.tx.I2cAddrWrite;
  std::size_t at = 2;
  for (int i = 0; i < plan.RegByteCount; ++i) buf[at++] = FieldByte(reg, i);
  for (int i = 0; i < plan.WriteByteCount; ++i) buf[at++] = FieldByte(data, i);
  UsbWritePacket(p_);
  // Copied now because the reply's transfer reports through the same two fields and would
  // overwrite the result of the send.
  const bool sent = p_.tx.UsbTransferOk;
  const auto sendStatus = static_cast<std::uint32_t>(p_.link.UsbStatus);

  // Bit 7 of a USB endpoint address marks the direction from device to host, hence the 128. A
  // negative GpioPacketLength counts as 0, which still asks for one byte.
  PrepareTransfer(p_, endpoint + 128, static_cast<std::uint32_t>(std::max(0, p_.tx.GpioPacketLength) + 1));
  UsbReadPacket(p_);
  const int expected = plan.WriteByteCount + plan.RegByteCount + 1;
  const std::uint8_t got = ReplyByte(p_, 0);
  if (got != expected) {
    table_.setCellBack(row, ColDataWr, kCellRed);
    table_.setCellVerdict(row, ColDataWr, kVerdictFail);
  }

  const QString what = QStringLiteral("write to ") + TransferTarget(table_, row);
  // Tested in the order of the transfer, so the text names the earliest failure and not one that
  // follows from it.
  if (!sent) return what + QStringLiteral(": not sent (") + UsbTrouble(sendStatus) + QLatin1Char(')');
  // The status byte is all the reply carries that counts.
  if (!p_.tx.UsbTransferOk)
    return what + QStringLiteral(": no reply (") + UsbTrouble(static_cast<std::uint32_t>(p_.link.UsbStatus)) + QLatin1Char(')');
  if (p_.tx.TxBytesDone < 1) return what + QStringLiteral(": an empty reply");
  if (got != expected)
    return what + QStringLiteral(": expected reply status ") + Hex2(static_cast<std::uint8_t>(expected & 0xFF)) +
           QStringLiteral(", got ") + StatusByteText(got);
  return {};
}

// Returns how many data bytes came back. The bytes stay in the transfer buffer, where runI2cStep
// picks them up before another transfer replaces them.
int ScriptEngine::Read_I2C(int row, QString* failure) {
  const RowPlan plan = std::as_const(table_).plan(row);
  const QString reg = table_.cell(row, ColRegAdr);
  const auto endpoint = static_cast<std::uint32_t>(p_.tx.I2cEndpoint);
  PrepareTransfer(p_, endpoint, static_cast<std::uint32_t>(plan.RegByteCount + 2));
  auto& buf = p_.tx.TxBuf;
  // Unlike in a write, the count is the number of bytes wanted back and not of those sent; the
  // request itself carries just the address and the register.
  buf[0] = static_cast<std::uint8_t>(plan.ReadByteCount & 0xFF);
  buf[1] = p_.tx.I2cAddrRead;
  for (int i = 0; i < plan.RegByteCount; ++i) buf[static_cast<std::size_t>(2 + i)] = FieldByte(reg, i);
  UsbWritePacket(p_);
  const bool sent = p_.tx.UsbTransferOk;
  const auto sendStatus = static_cast<std::uint32_t>(p_.link.UsbStatus);

  PrepareTransfer(p_, endpoint + 128, static_cast<std::uint32_t>(plan.ReadByteCount + 1));
  UsbReadPacket(p_);
  const std::uint8_t got = ReplyByte(p_, 0);
  if (got != plan.ReadByteCount) {
    table_.setCellBack(row, ColDataRd, kCellRed);
    table_.setCellVerdict(row, ColDataRd, kVerdictFail);
  }
  // Data bytes that arrived, after the status byte.
  const int arrived = p_.tx.UsbTransferOk ? static_cast<int>(p_.tx.TxBytesDone) - 1 : 0;

  const QString what = QStringLiteral("read of ") + TransferTarget(table_, row);
  QString failed;
  if (!sent) {
    failed = what + QStringLiteral(": request not sent (") + UsbTrouble(sendStatus) + QLatin1Char(')');
  } else if (!ReplyComplete(p_)) {
    failed = what + QStringLiteral(": expected %1 of data, got %2").arg(Bytes(plan.ReadByteCount)).arg(std::max(0, arrived));
    if (!p_.tx.UsbTransferOk) failed += QStringLiteral(" (") + UsbTrouble(static_cast<std::uint32_t>(p_.link.UsbStatus)) + QLatin1Char(')');
  } else if (got != plan.ReadByteCount) {
    failed = what + QStringLiteral(": expected reply status ") + Hex2(static_cast<std::uint8_t>(plan.ReadByteCount & 0xFF)) +
             QStringLiteral(", got ") + StatusByteText(got);
  }
  if (failure) *failure = failed;
  letEventsRun();
  return std::max(0, arrived);
}

void ScriptEngine::countFail(int row, int failsAtRowStart, RowOutcome& outcome) {
  table_.setCellBack(row, ColActRd, kCellRed);
  table_.setCellVerdict(row, ColActRd, kVerdictFail);
  const int failsAfterRow = counter(control::RdFails) + 1;
  setCounter(control::RdFails, failsAfterRow);
  // The comparison matters when the count was reset during the row: with 5 at the start and a
  // reload setting it to 0, the new count is 1 and no abort is requested.
  if (form_.isChecked(control::AbortOnFail) && failsAfterRow > failsAtRowStart) p_.script.AbortRequest = true;
  outcome.verdict = RowOutcome::Verdict::Fail;
  letEventsRun(2);
}

// Settles the verdict of a read. The cases go from strict to loose: incomplete, equal, unequal
// without a wildcard, then wildcard. Pass and Fail move their counters; Decoded and SingleX move
// neither.
void ScriptEngine::judgeRead(int row, int failsAtRowStart, bool complete, const QString& held, RowOutcome& outcome) {
  const QString expected = table_.cell(row, ColDataRd);
  const QString actual = table_.cell(row, ColActRd);
  outcome.expected = expected;
  if (!complete) {
    countFail(row, failsAtRowStart, outcome);
    // The row goes on with what the buffer holds: a wildcard shows that value, never
    // the one an earlier pass left.
    if (const auto value = WildcardValue(expected, held)) {
      table_.setCell(row, ColAdDecimal, *value);
      table_.setCellVerdict(row, ColAdDecimal, QString());  // not decoded from a complete read
      outcome.adDecimal = *value;
    }
    return;
  }
  if (expected == actual) {
    setCounter(control::RdPass, counter(control::RdPass) + 1);
    table_.setCellBack(row, ColActRd, kCellGreen);
    table_.setCellVerdict(row, ColActRd, kVerdictPass);
    outcome.verdict = RowOutcome::Verdict::Pass;
    letEventsRun(2);
    return;
  }
  if (!expected.contains(QLatin1Char('X'))) {
    countFail(row, failsAtRowStart, outcome);
    return;
  }
  const auto value = WildcardValue(expected, actual);
  if (!value) {
    outcome.verdict = RowOutcome::Verdict::SingleX;
    return;
  }
  table_.setCell(row, ColAdDecimal, *value);
  table_.setCellVerdict(row, ColActRd, kVerdictDecoded);
  table_.setCellVerdict(row, ColAdDecimal, kVerdictDecoded);
  outcome.adDecimal = *value;
  outcome.verdict = RowOutcome::Verdict::Decoded;
  letEventsRun(2);
}

// The form does not respond meanwhile; a run without windows hears a stop request
// between slices of the wait, and its pass then ends after the row.
void ScriptEngine::delayRow(int ms) { SleepUnlessStopped(p_, ms); }

void ScriptEngine::cmdExecAll() {
  p_.script.AbortRequest = false;
  form_.setVisible(control::RunContinuous, false);
  form_.setVisible(control::ExecAll, false);
  form_.setVisible(control::Abort, true);
  // Makes ExecuteScriptRow leave the link open between rows. It has to be cleared at the end, so
  // that single steps manage the link again.
  ScriptRunning = true;
  letEventsRun();
  p_.link.CurrentForm = &form_;
  form_.setText(control::RdFails, QStringLiteral("0"));
  form_.setText(control::RdPass, QStringLiteral("0"));
  const int rows = ScriptRowCount;
  for (int i = 1; i <= rows; ++i) {
    setSelectedRow(i);
    ExecuteScriptRow(i, 1);
    letEventsRun();
    form_.setText(control::Running, QString::number(i));
    letEventsRun();
    if (p_.script.AbortRequest || UnloadRequested) break;
  }
  form_.setVisible(control::Abort, false);
  form_.setText(control::Running, QStringLiteral("Done"));
  letEventsRun();
  form_.setVisible(control::ExecAll, true);
  form_.setVisible(control::RunContinuous, true);
  ScriptRunning = false;
}

// Repeats whole passes until an abort, an unload or the limit; a passLimit of 0 or less sets no
// limit. A pass that was cut short still counts, as the counter is raised before the flags are
// tested.
void ScriptEngine::cmdRunContinuous(int passLimit) {
  form_.setText(control::LoopCount, QStringLiteral("0"));
  int passes = 0;
  p_.script.AbortRequest = false;
  LoopRunning = true;
  while (!p_.script.AbortRequest && !UnloadRequested) {
    // Hidden again for each pass, because cmdExecAll shows the button when it ends.
    form_.setVisible(control::RunContinuous, false);
    cmdExecAll();
    passes += 1;
    setCounter(control::LoopCount, passes);
    letEventsRun(2);
    if (passLimit > 0 && passes >= passLimit) break;
  }
  form_.setVisible(control::Abort, false);
  form_.setVisible(control::RunContinuous, true);
  LoopRunning = false;
}

// Only raises the flag: a running pass stops after its current row, and a long delay ends after
// its current slice.
void ScriptEngine::cmdAbort() {
  p_.script.AbortRequest = true;
  letEventsRun();
}

}  // namespace corvane::script
