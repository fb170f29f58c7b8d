// The script form on the offscreen platform beside the sensor panel: its load and
// unload rules, the open dialog, the row event, the run buttons, the CSV frame, and a
// close while a pass runs.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QImage>
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QMouseEvent>

#include "ScriptRig.h"
#include "panel/PanelFixture.h"
#include "script/form/frmScriptOps.h"

namespace corvane::test {
namespace {

using namespace corvane::script;

class ScriptFormRig {
 public:
  explicit ScriptFormRig(PanelHooks hooks = {}) : panel(QStringLiteral("LXQ6540"), std::move(hooks)) {
    form = std::make_unique<frmScriptOps>(panel.p(), &panel.ui());
    form->engine().now = [] { return QDateTime(QDate(2026, 12, 17), QTime(11, 42, 7)); };
    form->Form_Load();
  }
  ~ScriptFormRig() { form.reset(); }
  Program& p() { return panel.p(); }
  WidgetControlSurface& ui() { return form->ui(); }
  ScriptTable& table() { return form->engine().table(); }
  void click(const QString& name) {
    auto* b = ui().find<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
  }
  // File -> Open Script File, answering the dialog with a script of these lines.
  void open(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    const QString path = dir.filePath("bench.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    panel.rig.dialogs.paths.push_back(path);
    form->findChild<QAction*>("mnuScript_Read")->trigger();
  }
  void doubleClickRow(int row) {
    QTableView* grid = form->grid();
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    const QPointF at = cell.center();
    const QPointF global = grid->viewport()->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, global, Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(grid->viewport(), &event);
    }
  }

  PanelRig panel;
  QTemporaryDir dir;
  std::unique_ptr<frmScriptOps> form;
};

// "Abort On fail" stops the pass on the failing row, which stays selected: its cells
// still show their verdict colours (the selection is a frame round the row), and each
// judged cell says its verdict in words to assistive technology.
TEST(ScriptForm, SelectedFailingRowKeepsItsColoursAndJudgedCellsSayTheirVerdict) {
  ScriptFormRig s;
  s.panel.rig.board.setChipRegister(4, 0x0A);
  s.panel.rig.board.setChipRegister(2, 0x34);
  s.panel.rig.board.setChipRegister(3, 0x12);
  s.open({"04,,0A", "02,,XXXX", "04,,0B", "04,,0A"});
  s.ui().setChecked("chkAOF", true);
  s.form->resize(900, 500);
  s.form->show();
  s.click("cmdExecAll");
  QTableView* grid = s.form->grid();
  ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
  ASSERT_EQ(grid->selectionModel()->selectedRows().first().row(), 2);  // row 3, the failing one
  ASSERT_EQ(s.table().cellBack(3, ColActRd), kCellRed);

  const QImage shot = grid->viewport()->grab().toImage();
  const auto at = [&](int row, int col) { return grid->visualRect(grid->model()->index(row - 1, col - 1)); };
  const QRect failed = at(3, ColActRd);
  EXPECT_EQ(shot.pixelColor(failed.center()), kCellRed);
  EXPECT_EQ(shot.pixelColor(at(1, ColActRd).center()), kCellGreen);
  // The frame: the selected row's top edge is drawn, the row above it is not.
  const QColor frame = grid->palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(shot.pixelColor(QPoint(failed.center().x(), failed.top())), frame);
  EXPECT_EQ(shot.pixelColor(QPoint(at(3, ColComment).center().x(), failed.bottom())), frame);
  EXPECT_NE(shot.pixelColor(at(2, ColComment).center()), frame);
  // Inside the frame, a cell without a verdict colour shows the grid's own background.
  EXPECT_EQ(shot.pixelColor(at(3, ColComment).center()), grid->palette().color(QPalette::Active, QPalette::Base));

  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
  ASSERT_NE(table, nullptr);
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_NE(cells, nullptr);
  const auto described = [cells](int row, int col) {
    QAccessibleInterface* cell = cells->cellAt(row - 1, col - 1);
    return cell ? cell->text(QAccessible::Description).toStdString() : std::string("(no cell)");
  };
  EXPECT_EQ(described(1, ColActRd), "pass");
  EXPECT_EQ(described(2, ColActRd), "decoded");
  EXPECT_EQ(described(2, ColAdDecimal), "decoded");
  EXPECT_EQ(described(3, ColActRd), "fail");
  EXPECT_EQ(described(3, ColComment), "");
  EXPECT_EQ(described(4, ColActRd), "");  // never run
}

TEST(ScriptForm, LoadsEmptyWithOnlyTheAttachLamp) {
  ScriptFormRig s;
  EXPECT_EQ(s.form->windowTitle(), "No Script File Selected");
  EXPECT_FALSE(s.ui().isVisible("frmScriptExec"));
  EXPECT_TRUE(s.ui().isVisible("ShpAttach"));
  EXPECT_FALSE(s.ui().isVisible("Shp_USB_Info"));
  EXPECT_FALSE(s.ui().isVisible("Shp_USB_Transfer"));
  EXPECT_EQ(s.p().link.CurrentForm, &s.ui());
  EXPECT_EQ(s.ui().text("txtRunning"), "1");
  EXPECT_EQ(s.ui().text("txtLoopCount"), "0");
  EXPECT_EQ(s.ui().text("lblTitle"), "IC - Script Load / Execute");
  QTableView* grid = s.form->grid();
  ASSERT_EQ(grid->model()->rowCount(), 24);
  EXPECT_EQ(grid->rowHeight(0), 15);
  const int widths[] = {64, 64, 64, 64, 64, 64, 124, 200, 100};
  const char* headers[] = {"Line", "I2C Adr", "Reg Adr", "Data_Wr", "Data_Rd", "Act_Rd", "Operation", "Comment", "AD Decimal"};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(grid->columnWidth(c), widths[c]);
    EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
  }
  EXPECT_EQ(grid->x(), 7);  // 100 twips
  EXPECT_EQ(grid->parentWidget()->width() - grid->width(), 27);  // 400 twips narrower, to the pixel
}

TEST(ScriptForm, OpenScriptFileLoadsTheGridAndShowsReload) {
  ScriptFormRig s;
  s.open({"#check", "04,,00"});
  ASSERT_EQ(s.panel.rig.dialogs.fileRequests.size(), 1u);
  const FileDialogRequest& r = s.panel.rig.dialogs.fileRequests.front();
  EXPECT_EQ(r.title, "Select Script File to Open");
  EXPECT_EQ(r.filter, "Corvane Script Files |*.txt|All Files|*.*");
  EXPECT_EQ(r.defaultExtension, "*.txt");
  EXPECT_EQ(s.table().rows(), 2);
  EXPECT_EQ(s.form->windowTitle(), "[ bench.txt ]    Script IC Send / Receive");
  EXPECT_TRUE(s.ui().isVisible("frmScriptExec"));
  EXPECT_TRUE(s.ui().isVisible("cmdReload2"));

  // Cancelled: the grid stays, Reload does nothing until a file is chosen again.
  s.form->findChild<QAction*>("mnuScript_Read")->trigger();
  EXPECT_EQ(s.table().rows(), 2);
  EXPECT_FALSE(s.form->engine().ScriptFileChosen);
  s.table().setCell(2, ColActRd, "seen");
  for (const char* counter : {"txttotReads", "txtRdPass", "txtRdFails"}) s.ui().setText(counter, "7");
  s.click("cmdReload2");
  EXPECT_EQ(s.table().cell(2, ColActRd), "seen");
  // The counters too: nothing was loaded, so nothing was counted afresh.
  for (const char* counter : {"txttotReads", "txtRdPass", "txtRdFails"}) EXPECT_EQ(s.ui().text(counter), "7") << counter;
  EXPECT_TRUE(s.ui().isVisible("cmdExecAll"));
}

// A close while a single row runs waits for the row: the row ends as it began (with its
// own address), then the form unloads and gives the address back.
TEST(ScriptForm, CloseDuringASingleRowWaitsForTheRow) {
  ScriptFormRig s;
  s.open({"04,,00", "04,,00", "04,,00"});
  s.table().setCell(2, ColI2cAdr, "8A");
  s.panel.rig.board.setChipAddress(0x8A);
  s.form->show();
  bool visibleAfterClose = false;
  s.panel.rig.pump.at(1, [&] {
    s.form->close();
    visibleAfterClose = s.form->isVisible();
  });
  s.doubleClickRow(2);
  EXPECT_TRUE(visibleAfterClose);  // still there while the row runs
  EXPECT_EQ(s.table().cell(2, ColActRd), "00");
  EXPECT_EQ(s.table().cellBack(2, ColActRd), kCellGreen);
  EXPECT_EQ(s.table().cell(1, ColActRd), "--");
  EXPECT_EQ(s.table().cell(3, ColActRd), "--");
  EXPECT_FALSE(s.form->isVisible());
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x88);
  EXPECT_EQ(s.p().tx.I2cAddrRead, 0x89);
  EXPECT_EQ(s.p().link.CurrentForm, &s.panel.ui());
}

TEST(ScriptForm, RowEventRunsTheRowAndThePanelStillReadsTheChip) {
  ScriptFormRig s;
  s.panel.rig.board.setChipRegister(4, 0x5A);
  s.open({"04,,5A", "`A8A"});
  s.doubleClickRow(1);
  EXPECT_EQ(s.table().cell(1, ColActRd), "5A");
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellGreen);
  EXPECT_TRUE(s.p().link.UsbLinkReady);

  // Enter on the selected row runs it as well; `A8A sets the address from its cell.
  s.doubleClickRow(2);
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x8A);
  s.form->grid()->selectRow(0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  s.panel.rig.board.clearCommandLog();
  QCoreApplication::sendEvent(s.form->grid(), &enter);
  EXPECT_EQ(s.panel.rig.board.sensorCommands().size(), 1u);

  // Unloading restores the address the form found; the panel reads the chip again.
  s.form->close();
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x88);
  EXPECT_EQ(s.p().tx.I2cAddrRead, 0x89);
  EXPECT_EQ(s.p().link.CurrentForm, &s.panel.ui());
  s.panel.click("cmdReadAllRegs");
  EXPECT_EQ(s.panel.text("txtRegRd_4"), "5A");
}

TEST(ScriptForm, RunButtonsShowAndHide) {
  ScriptFormRig s;
  s.open({"04,,00", "04,,00"});
  bool abortShown = false;
  s.panel.rig.pump.at(3, [&] {
    abortShown = s.ui().isVisible("cmdAbort") && !s.ui().isVisible("cmdExecAll") && !s.ui().isVisible("cmdRunContinuous");
    s.click("cmdAbort");
  });
  s.click("cmdRunContinuous");
  EXPECT_TRUE(abortShown);
  EXPECT_EQ(s.ui().text("txtLoopCount"), "1");
  EXPECT_EQ(s.ui().text("txtRunning"), "Done");
  EXPECT_FALSE(s.ui().isVisible("cmdAbort"));
  EXPECT_TRUE(s.ui().isVisible("cmdExecAll"));
  EXPECT_TRUE(s.ui().isVisible("cmdRunContinuous"));
}

TEST(ScriptForm, CloseDuringAPassEndsItThenUnloads) {
  ScriptFormRig s;
  s.open({"04,,00", "04,,00", "04,,00"});
  s.p().tx.I2cAddrWrite = 0x88;
  s.table().setCell(1, ColI2cAdr, "8A");  // the pass changes the address
  s.panel.rig.board.setChipAddress(0x8A);
  s.form->show();
  bool visibleAfterClose = false;
  s.panel.rig.pump.at(3, [&] {
    s.form->close();
    visibleAfterClose = s.form->isVisible();
  });
  s.click("cmdExecAll");
  EXPECT_TRUE(visibleAfterClose);  // still there while the pass runs
  EXPECT_EQ(s.table().cell(1, ColActRd), "00");
  EXPECT_EQ(s.table().cell(2, ColActRd), "--");
  EXPECT_FALSE(s.form->isVisible());
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x88);
  EXPECT_EQ(s.p().link.CurrentForm, &s.panel.ui());
}

TEST(ScriptForm, PanelExitDuringALoopEndsItThenUnloads) {
  frmScriptOps* script = nullptr;
  int startupUnloads = 0;
  PanelHooks hooks;
  hooks.unloadScript = [&] {
    if (script) script->requestUnload();
  };
  hooks.unloadStartup = [&] { ++startupUnloads; };
  ScriptFormRig s(std::move(hooks));
  script = s.form.get();
  s.open({"04,,00", "04,,00"});
  s.form->show();
  s.panel.rig.pump.at(3, [&] { s.panel.click("Command4"); });
  // A loop that did not end would be stopped here, with another count than 1.
  s.panel.rig.pump.everyCall = [&](int calls) {
    if (calls > 100000) s.p().script.AbortRequest = true;
  };
  s.click("cmdRunContinuous");
  EXPECT_EQ(s.ui().text("txtLoopCount"), "1");  // the pass in progress ended, and counts
  EXPECT_EQ(s.table().cell(2, ColActRd), "--");
  EXPECT_FALSE(s.form->isVisible());
  EXPECT_EQ(startupUnloads, 1);
}

// A loop started from inside a collection holds the collection's loop below it on the
// stack: closing the panel must end the loop too, or the collection can never return.
TEST(ScriptForm, PanelClosedDuringACollectionEndsALoopRunningInsideIt) {
  int startupUnloads = 0;
  PanelHooks hooks;
  hooks.unloadStartup = [&] { ++startupUnloads; };
  ScriptFormRig s(std::move(hooks));
  s.open({"04,,00"});
  s.form->show();
  s.panel.ui().setChecked(QStringLiteral("ChkSampleInt"), false);
  bool loopStarted = false;
  bool closed = false;
  int loopCalls = 0;
  int passesAtClose = -1;
  s.panel.rig.pump.everyCall = [&](int calls) {
    if (calls > 20000) {  // a loop nobody ended: stop everything, the counts tell
      s.p().script.AbortRequest = true;
      s.p().measure.CollectRunning = false;
      return;
    }
    if (!loopStarted && s.p().measure.CollectRunning && !s.p().tx.BusBusy) {
      loopStarted = true;
      s.click("cmdRunContinuous");
      return;
    }
    if (loopStarted && !closed && s.form->engine().LoopRunning && ++loopCalls == 20) {
      closed = true;
      passesAtClose = s.ui().text("txtLoopCount").toInt();
      s.panel.panel->close();
    }
  };
  s.panel.click("cmdCollectData");
  s.panel.rig.pump.everyCall = nullptr;
  ASSERT_TRUE(closed);
  // The pass in progress at the close ended, and counts; no further pass ran.
  EXPECT_LE(s.ui().text("txtLoopCount").toInt(), passesAtClose + 1);
  EXPECT_FALSE(s.form->engine().LoopRunning);
  EXPECT_FALSE(s.p().measure.CollectRunning);
  QCoreApplication::processEvents();
  EXPECT_EQ(startupUnloads, 1);
}

// The other nesting: a collection started from inside a loop clears the abort request
// when it ends, which must not lose a close of the script form made meanwhile.
TEST(ScriptForm, CloseDuringACollectionInsideALoopEndsTheLoopAfterTheCollection) {
  ScriptFormRig s;
  s.open({"04,,00", "04,,00", "04,,00"});
  s.form->show();
  s.panel.ui().setChecked(QStringLiteral("ChkSampleInt"), false);
  bool collecting = false;
  int collectCalls = 0;
  int passesAtClose = -1;
  s.panel.rig.pump.everyCall = [&](int calls) {
    if (calls > 20000) {  // a loop nobody ended: stop it, the counts tell
      s.p().script.AbortRequest = true;
      return;
    }
    if (!collecting && s.form->engine().LoopRunning) {
      collecting = true;
      s.panel.click("cmdCollectData");
      return;
    }
    if (!s.p().measure.CollectRunning || s.p().tx.BusBusy) return;
    ++collectCalls;
    if (collectCalls == 3) {
      passesAtClose = s.ui().text("txtLoopCount").toInt();
      s.form->close();
    }
    if (collectCalls == 6) s.panel.click("cmdStopData");
  };
  s.click("cmdRunContinuous");
  s.panel.rig.pump.everyCall = nullptr;
  ASSERT_EQ(passesAtClose, 0);  // the collection began in the first pass
  // The pass in progress ended after the row the collection ran in, and counts; no
  // further row or pass ran.
  EXPECT_EQ(s.ui().text("txtLoopCount").toInt(), 1);
  EXPECT_EQ(s.table().cell(2, ColActRd), "--");
  EXPECT_EQ(s.table().cell(3, ColActRd), "--");
  EXPECT_FALSE(s.form->engine().LoopRunning);
  EXPECT_FALSE(s.form->isVisible());
}

// A collection started from inside a pass clears the abort request when it ends; a close
// of the script form made meanwhile still ends the pass after the row the collection
// ran in, so the later rows never run.
TEST(ScriptForm, CloseDuringACollectionInsideAPassEndsThePassAfterItsRow) {
  ScriptFormRig s;
  s.open({"04,,00", "04,,00", "04,,00"});
  s.form->show();
  s.panel.ui().setChecked(QStringLiteral("ChkSampleInt"), false);
  bool collecting = false;
  bool closed = false;
  int collectCalls = 0;
  s.panel.rig.pump.everyCall = [&](int calls) {
    if (calls > 20000) {  // a pass nobody ended: stop everything, the cells tell
      s.p().script.AbortRequest = true;
      s.p().measure.CollectRunning = false;
      return;
    }
    if (!collecting && s.form->engine().ScriptRunning && s.form->engine().SelectedRow == 1) {
      collecting = true;
      s.panel.click("cmdCollectData");
      return;
    }
    if (!s.p().measure.CollectRunning || s.p().tx.BusBusy) return;
    ++collectCalls;
    if (collectCalls == 3) {
      closed = true;
      s.form->close();
    }
    if (collectCalls == 6) s.panel.click("cmdStopData");
  };
  s.click("cmdExecAll");
  s.panel.rig.pump.everyCall = nullptr;
  ASSERT_TRUE(closed);
  EXPECT_EQ(s.table().cell(1, ColActRd), "00");  // the row the collection ran in ended
  EXPECT_EQ(s.table().cell(2, ColActRd), "--");
  EXPECT_EQ(s.table().cell(3, ColActRd), "--");
  EXPECT_FALSE(s.form->engine().ScriptRunning);
  EXPECT_FALSE(s.p().measure.CollectRunning);
  EXPECT_FALSE(s.form->isVisible());
}

TEST(ScriptForm, BrowseAndWriteToDisk) {
  ScriptFormRig s;
  s.click("cmdBrowse");
  ASSERT_EQ(s.panel.rig.dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(s.panel.rig.dialogs.fileRequests[0].fileName, "");  // no script chosen yet
  s.open({"04,,00"});
  const QString csv = s.dir.filePath("bench.csv");
  s.panel.rig.dialogs.paths.push_back(csv);
  s.click("cmdBrowse");
  const FileDialogRequest& r = s.panel.rig.dialogs.fileRequests.back();
  EXPECT_EQ(r.title, "Select File For Update");
  EXPECT_EQ(r.fileName, csv);
  EXPECT_EQ(r.filter, "Comma Delimited (*.CSV)|*.CSV |");
  EXPECT_EQ(s.ui().text("txtFilePath"), csv);
  s.click("cmdBrowse");  // cancelled: the path stays
  EXPECT_EQ(s.ui().text("txtFilePath"), csv);

  s.click("cmdStartRec");
  EXPECT_TRUE(QFile::exists(csv));
  EXPECT_TRUE(s.ui().text("Label18").startsWith(" 2 Script written: "));

  s.panel.rig.dialogs.messages.clear();
  s.ui().setText("txtFilePath", "/dev/full");
  s.ui().setText("Label18", "kept");
  s.click("cmdStartRec");
  ASSERT_EQ(s.panel.rig.dialogs.messages.size(), 1);
  EXPECT_FALSE(s.panel.rig.dialogs.messages[0].isEmpty());
  EXPECT_EQ(s.ui().text("Label18"), "kept");
}

// "Write Table to CSV" (Ctrl+S) without a file asks for one as "Browse" does, then
// writes it; cancelled, it writes nothing and says nothing.
TEST(ScriptForm, WriteTableKeyWithoutAFileBrowsesFirst) {
  ScriptFormRig s;
  s.open({"04,,00"});
  QAction* write = s.form->findChild<QAction*>("mnuWriteCsv");
  ASSERT_NE(write, nullptr);
  const std::size_t asked = s.panel.rig.dialogs.fileRequests.size();
  write->trigger();  // cancelled
  ASSERT_EQ(s.panel.rig.dialogs.fileRequests.size(), asked + 1);
  EXPECT_EQ(s.panel.rig.dialogs.fileRequests.back().title, "Select File For Update");
  EXPECT_TRUE(s.panel.rig.dialogs.messages.isEmpty()) << s.panel.rig.dialogs.messages.join("|").toStdString();

  const QString csv = s.dir.filePath("keys.csv");
  s.panel.rig.dialogs.paths.push_back(csv);
  write->trigger();
  EXPECT_EQ(s.ui().text("txtFilePath"), csv);
  EXPECT_TRUE(QFile::exists(csv));
  EXPECT_TRUE(s.panel.rig.dialogs.messages.isEmpty()) << s.panel.rig.dialogs.messages.join("|").toStdString();
  write->trigger();  // a file named: written again without asking
  EXPECT_EQ(s.panel.rig.dialogs.fileRequests.size(), asked + 2);
}

// A pass lets events run several times a row, and each row changes the grid. The grid
// is painted at most once a frame on the program's clock: while that clock stands
// still, a pass of 40 rows paints it no more than once; when a frame has passed, the
// rows' results are on screen.
TEST(ScriptForm, PassPaintsTheGridAtMostOnceAFrame) {
  struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
    int paints = 0;
  } counter;
  ScriptFormRig s;
  s.panel.rig.board.setChipRegister(4, 0x0A);
  QStringList lines;
  for (int i = 0; i < 40; ++i) lines << "04,,0A";
  s.open(lines);
  s.form->resize(900, 500);
  s.form->show();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  s.form->grid()->viewport()->installEventFilter(&counter);

  s.panel.rig.clock.advance(1000);
  const std::int64_t before = s.panel.rig.clock.nowMs();
  s.click("cmdExecAll");
  ASSERT_EQ(s.ui().text("txtRdPass"), "40");
  ASSERT_LT(s.panel.rig.clock.nowMs() - before, 33) << "the pass should fit in one frame of the fake clock";
  EXPECT_LE(counter.paints, 1);

  const int duringPass = counter.paints;
  s.panel.rig.clock.advance(1000);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, duringPass);  // the held frame, with the last rows' verdicts
}

}  // namespace
}  // namespace corvane::test
