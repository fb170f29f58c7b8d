#pragma once
// The script form: the grid of a loaded script, the "Script Control" frame that runs
// it and the "Save Table Data to CSV file" frame. A view over the script engine; its
// controls, captions, tooltips and geometry live in ScriptOpsDesign.cpp.
#include <QAbstractButton>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "core/Program.h"
#include "ui/PanelScale.h"
#include "script/ScriptEngine.h"
#include "ui/HelpMenu.h"
#include "ui/WidgetControlSurface.h"

class QTableView;

namespace corvane {

class frmScriptOps : public QMainWindow {
  Q_OBJECT
 public:
  // `returnForm` is where the link paints again once this form is gone (the panel).
  explicit frmScriptOps(Program& program, ControlSurface* returnForm = nullptr, QWidget* parent = nullptr);
  ~frmScriptOps() override;

  WidgetControlSurface& ui() { return surface_; }
  script::ScriptEngine& engine() { return engine_; }
  QTableView* grid() const { return grid_; }

  void Form_Load();
  void Form_Activate();
  void Form_Resize();
  void Form_Unload();

  void mnuScript_Read_Click();  // ReadScriptFile
  void cmdReload2_Click();
  void cmdExecAll_Click();
  void cmdRunContinuous_Click();
  void cmdAbort_Click();
  void cmdBrowse_Click();
  void cmdStartRec_Click();
  // "File" > "Write Table to CSV": "Write to Disk", after "Browse" when no file is named.
  void mnuWriteCsv_Click();
  // The grid's row event: a double-click on a row, or Enter on the selected row.
  void vbalGrid1_RowEvent(int row, int column);

  // What the Help menu's items do; they do nothing until set.
  void setHelpActions(HelpActions actions) { help_ = std::move(actions); }

  // Asks the form to unload: at once when idle, otherwise the running pass is ended
  // and the form unloads when it has returned.
  void requestUnload();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();  // ScriptOpsDesign.cpp
  void connectHandlers();
  void buildGrid();
  // Runs a handler that may let events run; an unload asked for meanwhile follows it.
  void runGuarded(const std::function<void()>& handler);
  // The "Comment" column takes the width the grid has beyond the design's columns.
  void stretchColumns();
  // The message for a load the engine refused (a FIFO nobody writes, a file too large).
  void showLoadRefusal();

  Program& p_;
  ControlSurface* returnForm_;
  HelpActions help_;
  WidgetControlSurface surface_;
  script::ScriptEngine engine_;
  QTableView* grid_ = nullptr;
  PanelScale scale_;  // set by buildControls from the form's font
  int running_ = 0;  // handlers on the stack
  bool unloadPending_ = false;
  // The run button a pass started from the keyboard gives the keyboard back to.
  QPointer<QAbstractButton> focusBack_;
  bool unloaded_ = false;
};

}  // namespace corvane
