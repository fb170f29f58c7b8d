#include "script/form/frmScriptOps.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include "core/DialogService.h"
#include "core/ProgramEvents.h"
#include "script/form/ScriptGridDelegate.h"
#include "ui/AltKeys.h"
#include "ui/RepaintPacer.h"
#include "ui/ScreenFit.h"
#include "ui/TabOrder.h"

namespace corvane {

namespace {

constexpr int kRowHeightPx = 15;  // at the design font
constexpr int kEmptyRows = 24;

namespace ctl = script::control;

}  // namespace

frmScriptOps::frmScriptOps(Program& program, ControlSurface* returnForm, QWidget* parent)
    : QMainWindow(parent), p_(program), returnForm_(returnForm), surface_(this), engine_(program, surface_) {
  buildControls();
  buildGrid();
  connectHandlers();
  GiveButtonsAltKeys(this, {"cmdExecAll", "cmdRunContinuous", "cmdAbort"});
  // "Run All Steps" once a script is loaded; the grid's focus makes the form current.
  FocusOnOpen(this, surface_.widget(ctl::ExecAll), {grid_});
  // A pass lets events run several times a row; the grid and the form's boxes are
  // painted at most once a frame, with whatever the rows run meanwhile have set.
  new RepaintPacer(this, PanelFrameMs(this), p_.env.clock);
  KeepInsideScreen(this);
}

frmScriptOps::~frmScriptOps() {
  // The link must not paint on a form that is gone.
  Form_Unload();
}

void frmScriptOps::buildGrid() {
  grid_->setModel(&engine_.table());
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the grid for the form's buttons; the arrow keys move between its cells.
  grid_->setTabKeyNavigation(false);
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(scale_.scaled(kRowHeightPx));
  grid_->verticalHeader()->setMinimumSectionSize(scale_.scaled(kRowHeightPx));
  // The selected row keeps its pass and fail colours: it is drawn framed.
  grid_->setItemDelegate(new ScriptGridDelegate(grid_));
  for (int c = 1; c <= script::kColumnCount; ++c) grid_->setColumnWidth(c - 1, scale_.scaled(script::kColumns[c - 1].widthPx));
  grid_->installEventFilter(this);
  grid_->parentWidget()->installEventFilter(this);  // the area: its size lays the grid out
  engine_.selectRow = [this](int row) {
    if (row >= 1) grid_->selectRow(row - 1);
  };
}

void frmScriptOps::connectHandlers() {
  const auto onClick = [this](const QString& name, void (frmScriptOps::*handler)()) {
    if (auto* b = surface_.find<QAbstractButton>(name))
      connect(b, &QAbstractButton::clicked, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
  };
  onClick(ctl::Reload, &frmScriptOps::cmdReload2_Click);
  // A pass started from the keyboard hands it to "Abort" while it runs and takes it back
  // after, as "Start" and "Stop" do on the panel.
  const auto onRun = [this](const QString& name, void (frmScriptOps::*handler)()) {
    if (auto* b = surface_.find<QAbstractButton>(name))
      connect(b, &QAbstractButton::clicked, this, [this, b, handler] {
        const bool keyboard = b->hasFocus();
        if (keyboard) focusBack_ = b;
        runGuarded([this, handler] { (this->*handler)(); });
        if (keyboard && focusBack_ == b && b->isVisible() && b->isEnabled()) b->setFocus(Qt::OtherFocusReason);
        if (focusBack_ == b) focusBack_ = nullptr;
      });
  };
  onRun(ctl::ExecAll, &frmScriptOps::cmdExecAll_Click);
  onRun(ctl::RunContinuous, &frmScriptOps::cmdRunContinuous_Click);
  if (QWidget* abort = surface_.widget(ctl::Abort)) abort->installEventFilter(this);
  onClick(ctl::Abort, &frmScriptOps::cmdAbort_Click);
  onClick(QStringLiteral("cmdBrowse"), &frmScriptOps::cmdBrowse_Click);
  onClick(QStringLiteral("cmdStartRec"), &frmScriptOps::cmdStartRec_Click);
  if (auto* open = findChild<QAction*>(QStringLiteral("mnuScript_Read")))
    connect(open, &QAction::triggered, this, [this] { runGuarded([this] { mnuScript_Read_Click(); }); });
  if (auto* save = findChild<QAction*>(QStringLiteral("mnuWriteCsv")))
    connect(save, &QAction::triggered, this, [this] { runGuarded([this] { mnuWriteCsv_Click(); }); });

  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { engine_.SelectedRow = current.isValid() ? current.row() + 1 : 0; });
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) runGuarded([this, index] { vbalGrid1_RowEvent(index.row() + 1, index.column() + 1); });
  });
}

// A count and not a flag, because events that run inside a handler can start another: Abort
// clicked during a pass takes running_ from 1 to 2 and back to 1, and a pending close has to wait
// until the pass itself brings it to 0.
void frmScriptOps::runGuarded(const std::function<void()>& handler) {
  ++running_;
  handler();
  --running_;
  if (running_ == 0 && unloadPending_) {
    // Cleared before close(), since closeEvent sets it again if the engine is still busy.
    unloadPending_ = false;
    close();
  }
}

void frmScriptOps::Form_Load() {
  engine_.FormLoad();
  for (int r = 0; r < kEmptyRows; ++r) grid_->setRowHeight(r, scale_.scaled(kRowHeightPx));
  surface_.setVisible(ctl::ScriptExec, false);
  setWindowTitle(QStringLiteral("No Script File Selected"));
  p_.link.CurrentForm = &surface_;
  surface_.setVisible(QStringLiteral("ShpAttach"), true);
  surface_.setVisible(QStringLiteral("Shp_USB_Info"), false);
  surface_.setVisible(QStringLiteral("Shp_USB_Transfer"), false);
  p_.script.SavedI2cAddr = p_.tx.I2cAddrWrite;
  surface_.setText(ctl::Running, QStringLiteral("1"));
  Form_Resize();
}

void frmScriptOps::Form_Activate() { p_.link.CurrentForm = &surface_; }

void frmScriptOps::Form_Resize() {
  QWidget* area = grid_ ? grid_->parentWidget() : nullptr;
  if (!area || isMinimized()) return;
  const int insideW = scale_.twips(area->width());
  const int insideH = scale_.twips(area->height());
  int height = grid_->height();
  if (insideH >= 4000) height = scale_.px(insideH - 3300);
  grid_->setGeometry(scale_.px(100), grid_->y(), scale_.px(insideW - 400), height);
  stretchColumns();
  // The two frames stay below the grid.
  for (const QString& name : {ctl::ScriptExec, QStringLiteral("frmDataRecord")})
    if (QWidget* frame = surface_.widget(name)) frame->move(frame->x(), std::max(grid_->geometry().bottom() + 4, scale_.px(insideH - 2760)));
}

// With 700 pixels of room and 500 taken by the other columns, the rest is 200; when the rest is
// less than the design width, the column keeps the design width and the grid scrolls sideways.
void frmScriptOps::stretchColumns() {
  int others = 0;
  for (int c = 1; c <= script::kColumnCount; ++c)
    if (c != script::ColComment) others += scale_.scaled(script::kColumns[c - 1].widthPx);
  // Room for the vertical scroll bar is kept, so a longer script does not make the
  // columns jump.
  const int room = grid_->width() - 2 * grid_->frameWidth() - grid_->verticalScrollBar()->sizeHint().width();
  const int design = scale_.scaled(script::kColumns[script::ColComment - 1].widthPx);
  grid_->setColumnWidth(script::ColComment - 1, std::max(design, room - others));
}

// Takes effect once, from closeEvent or the destructor, whichever comes first. The link is handed
// back only while it still paints here, so another form that has taken it over keeps it;
// returnForm_ may be null.
void frmScriptOps::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  p_.tx.I2cAddrWrite = p_.script.SavedI2cAddr;
  // The read address is the write address plus one: 0xA0 gives 0xA1. The cast keeps eight bits, so
  // 0xFF gives 0.
  p_.tx.I2cAddrRead = static_cast<std::uint8_t>(p_.script.SavedI2cAddr + 1);
  if (p_.link.CurrentForm == &surface_) p_.link.CurrentForm = returnForm_;
}

void frmScriptOps::requestUnload() { close(); }

void frmScriptOps::mnuScript_Read_Click() {
  surface_.setText(ctl::Running, QString());
  engine_.ScriptFileChosen = false;
  FileDialogRequest request;
  request.title = QStringLiteral("Select Script File to Open");
  request.filter = QStringLiteral("Corvane Script Files |*.txt|All Files|*.*");
  request.defaultExtension = QStringLiteral("*.txt");
  const QString path = p_.env.dialogs ? p_.env.dialogs->openFile(request) : QString();
  // Stored before the test: cancelling empties ScriptPath and leaves ScriptFileChosen false, while
  // the rows stay. Having no dialog service counts as cancelling.
  engine_.ScriptPath = path;
  if (path.isEmpty()) return;
  engine_.ScriptFileChosen = true;
  engine_.LoadScriptFile();
  showLoadRefusal();
  for (int r = 0; r < engine_.table().rows(); ++r) grid_->setRowHeight(r, scale_.scaled(kRowHeightPx));
  surface_.setVisible(ctl::Reload, true);
}

void frmScriptOps::cmdReload2_Click() {
  engine_.cmdReload2();
  showLoadRefusal();
}

void frmScriptOps::showLoadRefusal() {
  // A file that cannot be opened leaves the grid as it was, without a word; a FIFO that
  // nobody writes, or a file too large, is refused with its reason.
  if (engine_.LoadRefused && p_.env.dialogs)
    p_.env.dialogs->message(QStringLiteral("Cannot load the script \"%1\": %2").arg(engine_.ScriptPath, engine_.LoadError));
}

void frmScriptOps::cmdExecAll_Click() { engine_.cmdExecAll(); }

void frmScriptOps::cmdRunContinuous_Click() { engine_.cmdRunContinuous(); }

void frmScriptOps::cmdAbort_Click() { engine_.cmdAbort(); }

void frmScriptOps::cmdBrowse_Click() {
  FileDialogRequest request;
  request.title = QStringLiteral("Select File For Update");
  request.fileName = engine_.ProposedCsvName();
  request.filter = QStringLiteral("Comma Delimited (*.CSV)|*.CSV |");
  request.defaultExtension = QStringLiteral("*.csv");
  const QString path = p_.env.dialogs ? p_.env.dialogs->openFile(request) : QString();
  if (!path.isEmpty()) surface_.setText(QStringLiteral("txtFilePath"), path);
}

void frmScriptOps::cmdStartRec_Click() {
  const TextWriteResult result =
      engine_.cmdStartRec(surface_.text(QStringLiteral("txtFilePath")), surface_.isChecked(QStringLiteral("chkAppend")));
  if (!result.ok && p_.env.dialogs) p_.env.dialogs->message(result.error);
}

void frmScriptOps::mnuWriteCsv_Click() {
  // Without a file yet, the key asks for one as "Browse" does, and writes once one is chosen.
  if (surface_.text(QStringLiteral("txtFilePath")).isEmpty()) {
    cmdBrowse_Click();
    if (surface_.text(QStringLiteral("txtFilePath")).isEmpty()) return;
  }
  cmdStartRec_Click();
}

void frmScriptOps::vbalGrid1_RowEvent(int row, int column) { engine_.ExecuteScriptRow(row, column); }

void frmScriptOps::closeEvent(QCloseEvent* event) {
  if (running_ > 0 || engine_.busy()) {
    // A pass or a row is still on its way: end it as "Abort" does, and unload after.
    p_.script.AbortRequest = true;
    engine_.UnloadRequested = true;
    // runGuarded sees this when the outermost handler returns, and calls close() again.
    unloadPending_ = true;
    event->ignore();
    return;
  }
  Form_Unload();
  event->accept();
  QMainWindow::closeEvent(event);
}

void frmScriptOps::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Form_Resize();
}

void frmScriptOps::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange comes on losing activation as well, and only gaining it may take over the
  // link.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

bool frmScriptOps::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QModelIndex current = grid_->currentIndex();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
      runGuarded([this, current] { vbalGrid1_RowEvent(current.row() + 1, current.column() + 1); });
      return true;
    }
  }
  if (watched == grid_ && event->type() == QEvent::FocusIn) Form_Activate();
  if (focusBack_ && event->type() == QEvent::Show && watched == surface_.widget(ctl::Abort))
    static_cast<QWidget*>(watched)->setFocus(Qt::OtherFocusReason);
  if (grid_ && watched == grid_->parentWidget() && event->type() == QEvent::Resize) Form_Resize();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace corvane
