#pragma once
// The start-up form: brings the board link up, shows its lamps, takes the chip-type
// choice and opens the sensor panel for it. Hidden, never unloaded, while the panel
// is open; unloading it shuts the link down and ends the program.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "core/Program.h"
#include "shell/frmAbout2.h"
#include "shell/frmScriptFormat.h"
#include "ui/WidgetControlSurface.h"

class QComboBox;
class QLabel;

namespace corvane {

class PanelHost;

// The chip-type list in list order; item 0 chooses nothing.
const QStringList& ChipTypeItems();
// The DeviceType stored for a list index, empty for 0 and for indices off the list.
QString ChipTypeForIndex(int index);

class frmStartup : public QMainWindow {
  Q_OBJECT
 public:
  // The form is built in two parts: its controls, then its menus and sizes, which read
  // the style's icons and measure the captions at the desktop font (the first of each
  // sets up the image readers or the fonts: the slow part of building the form). The
  // second part comes as the form is built, or in Form_Load within the wait after the
  // USB library's start, which then goes on it before the form sleeps the rest. Either
  // way the form is complete before it is first shown.
  enum class Completion { AtConstruction, InUsbWait };

  explicit frmStartup(Program& program, PanelHost* panel = nullptr, QWidget* parent = nullptr,
                      Completion completion = Completion::AtConstruction);
  ~frmStartup() override;

  WidgetControlSurface& ui() { return surface_; }
  void setPanelHost(PanelHost* panel) { panel_ = panel; }
  // What unloading the form does after the link is shut down; quits the application
  // unless replaced.
  void setEndProgram(std::function<void()> endProgram) { endProgram_ = std::move(endProgram); }
  // True once the form is unloaded, which may happen before the event loop runs (an
  // "Exit" while the start-up still lets events run), when quitting the loop is no end.
  bool isUnloaded() const { return unloaded_; }
  // Running on the simulated board: adds the "Simulated Board…" menu item, which calls `open`,
  // and the no-board hint points to that window's "Plug in".
  void setSimBoardOpener(std::function<void()> open);
  // Adds "Data" > "Open Sample Log…", which calls `open` (the log viewer).
  void setSampleLogOpener(std::function<void()> open);

  void Form_Load();
  void Form_Activate();
  void Form_QueryUnload();
  void cboTypeSelect_Click();
  void mnuAbout_Click();
  void mnuScriptFormat_Click();
  void mnuSimBoard_Click();
  void mnuOpenSampleLog_Click();

  // Puts list item `index` up and runs the selection handler, as a choice in the list does.
  void selectType(int index);
  // True once the form has its menus and sizes.
  bool isComplete() const { return complete_; }
  // Completed first when it is not yet.
  void setVisible(bool visible) override;
  // The About box while it is open, else null.
  frmAbout2* aboutForm() const { return about_; }
  void unloadAbout();
  // The "Script File Format" page while it is open, else null.
  frmScriptFormat* scriptFormatPage() const { return scriptFormat_; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  // The menus, then the sizes of the controls and the form from their captions at the
  // form's font; once.
  void completeForm();
  void addSampleLogMenu();
  void letEventsRun();
  void makeCurrent() { p_.link.CurrentForm = &surface_; }
  // The no-board hint under the controls: shown once the attach wait is over while no
  // board is attached, gone when one arrives.
  void updateBoardHint();
  void setBoardHintText(const QString& text);
  // The form's size with the hint shown, the hint sized to its text.
  QSize sizeWithHint();

  Program& p_;
  PanelHost* panel_;
  WidgetControlSurface surface_;
  QLabel* label1_ = nullptr;
  QComboBox* cboTypeSelect_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* boardHint_ = nullptr;
  QSize sizeWithoutHint_;
  bool complete_ = false;
  bool attachWaitOver_ = false;
  // Once a second while the form shows without a board: boards another program has let
  // go are offered again, and the lamps and the hint follow.
  QTimer* freedBoards_ = nullptr;
  QPointer<frmAbout2> about_;
  QPointer<frmScriptFormat> scriptFormat_;
  std::function<void()> endProgram_;
  std::function<void()> openSimBoard_;
  std::function<void()> openSampleLog_;
  bool unloaded_ = false;
};

}  // namespace corvane
