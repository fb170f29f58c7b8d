#pragma once
// The script engine as the script form holds it, against the simulated board with the
// link up and kept open (as the chip-type choice leaves it), the GPIO form loaded and
// the chip at 0x88. Scripts are real files in a temporary folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <ostream>
#include <QTemporaryDir>

#include "boardlink/Link.h"
#include "boardlink/frmGPIO.h"
#include "core/NamedControls.h"
#include "script/ScriptEngine.h"
#include "support/SimFixture.h"

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::test {

class ScriptRig {
 public:
  explicit ScriptRig(bool linkUp = true) {
    Program& pr = rig.program;
    pr.tx.I2cEndpoint = 2;
    pr.tx.I2cAddrWrite = 0x88;
    pr.tx.I2cAddrRead = 0x89;
    if (linkUp) {
      UsbInit(pr);
      UsbOpen(pr);
      pr.link.KeepLinkOpen = true;
      EnsureGpioForm(pr);
      rig.settle();
    }
    engine.now = [] { return QDateTime(QDate(2026, 12, 17), QTime(11, 42, 7)); };
    engine.FormLoad();
  }
  ~ScriptRig() { UsbShutdown(rig.program); }
  ScriptRig(const ScriptRig&) = delete;
  ScriptRig& operator=(const ScriptRig&) = delete;

  Program& p() { return rig.program; }
  script::ScriptTable& table() { return engine.table(); }
  QString cell(int row, int col) { return engine.table().cell(row, col); }

  QString writeFile(const QByteArray& bytes, const QString& name = QStringLiteral("script.txt")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  // Writes the lines with CR LF and loads them.
  void load(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    loadBytes(bytes);
  }
  void loadBytes(const QByteArray& bytes) {
    engine.ScriptPath = writeFile(bytes);
    engine.ScriptFileChosen = true;
    ASSERT_TRUE(engine.LoadScriptFile());
  }
  // A single step as the grid's row event runs it: the row picked, then run.
  void step(int row) {
    engine.SelectedRow = row;
    engine.ExecuteScriptRow(row, 1);
  }
  // The sensor packets the board received since the last clear.
  std::vector<std::vector<std::uint8_t>> packets() { return rig.board.sensorCommands(); }

  SimRig rig;
  NamedControls form;
  script::ScriptEngine engine{rig.program, form};
  QTemporaryDir dir;
};

}  // namespace corvane::test
