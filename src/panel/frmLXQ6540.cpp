/*
 * Sets up the sensor panel's window, gives it its starting state, routes events to the handlers
 * and closes it in order. The constructor builds the controls and connects them by object name;
 * Form_Load later fills the shared program state and the boxes, once. Layout goes through
 * Label13_DblClick, which applies the common layout first and then the chip's own changes on top.
 * Closing and "Exit" depend on collectDepth_: while a collection is on the stack they only ask it
 * to stop and leave a flag, because its loop still uses the window and the link.
 */
#include "panel/frmLXQ6540.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "boardlink/Lamps.h"
#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "core/ProgramEvents.h"
#include "ui/AltKeys.h"
#include "ui/HelpMenu.h"
#include "ui/RepaintPacer.h"
#include "ui/ScreenFit.h"
#include "ui/TabOrder.h"
#include "measure/Recording.h"
#include "measure/SampleLog.h"
#include "simwindow/SimBoardMenu.h"

namespace corvane {

namespace {

// The carriage return code. eventFilter passes it for both Return and the keypad's Enter, so the
// KeyPress handlers have one number to compare.
constexpr int kEnterKey = 13;
// Rows 0 to 8. The index lists for cmdWrtReg and cmdRDReg in connectHandlers are written out
// separately and must be changed along with this.
constexpr int kRegisterRows = 9;

const QString kChip6547 = QStringLiteral("LXQ6547");
const QString kChip6549 = QStringLiteral("LXQ6549");

// Gives an empty string for a type not listed, which showBoardInTitle takes as "leave the title
// alone".
QString chipCaption(const QString& deviceType) {
  if (deviceType == QLatin1String("LXQ6540")) return QStringLiteral("LXQ6540  Multi-Function  Sensor Evaluation Software");
  if (deviceType == QLatin1String("LXQ6542")) return QStringLiteral("LXQ6542  Multi-Function  Sensor Evaluation Software");
  if (deviceType == QLatin1String("LXQ6547")) return QStringLiteral("LXQ6547  Proximity / IR   Sensor Evaluation Software");
  if (deviceType == QLatin1String("LXQ6549")) return QStringLiteral("LXQ6549  ALS / IR  Sensor Evaluation Software");
  return {};
}

// The object name of one element of a control array: "txtRegHex" and 3 give "txtRegHex_3", the
// form eventFilter takes apart again.
QString member(const char* array, int index) { return arrayName(QString::fromLatin1(array), index); }

// Qt reports these two reasons when a whole window gains or loses activation and when a popup
// takes the keyboard. Any other reason, such as Tab or a mouse click, counts as a move inside the
// form.
bool movesWithinForm(const QFocusEvent* event) {
  return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

// The order matters: the controls must exist before connectHandlers and installEntryFilters look
// them up by name, since a name not found is skipped without a message. `program` is kept by
// reference and used again in the destructor, so it must outlive the panel.
frmLXQ6540::frmLXQ6540(Program& program, PanelHooks hooks, QWidget* parent)
    : QMainWindow(parent), p_(program), hooks_(std::move(hooks)), surface_(this) {
  setObjectName(QStringLiteral("frmLXQ6540"));
  buildControls();
  buildChartPictures();
  buildDataMenu();
  buildViewMenu();
  AddHelpMenu(menuBar(), {[this] { mnuAbout_Click(); }, [this] { mnuScriptFormat_Click(); }});
  connectHandlers();
  installEntryFilters();
  // "Simulated Board…" (Alt+M) is there on the simulated board only.
  GiveButtonsAltKeys(this, {"cmdCollectData", "cmdStopData"}, "m");
  // The panel opens on "Start"; no box whose focus loss applies it has the keyboard.
  FocusOnOpen(this, surface_.widget(QStringLiteral("cmdCollectData")),
              {surface_.widget(QStringLiteral("txtI2CADR")), surface_.widget(QStringLiteral("txtInterval")),
               surface_.widget(QStringLiteral("cmdProx_IR"))});
  // The pacer calls markHeldTrace just before a frame, so the trace's scroll steps gathered since
  // the last one are marked together.
  auto* pacer = new RepaintPacer(this, PanelFrameMs(this), p_.env.clock);
  surface_.holdReadoutTextsFor(*pacer);
  pacer->addBeforeFrame(this, [this] { markHeldTrace(); });
  KeepInsideScreen(this);
}

// Works in two passes: the first finds which side falls short, the second sizes the window with
// the scroll bars counted in. If a wanted 1000 x 820 gets only 700 of height, a 17 pixel vertical
// bar makes the wanted width 1017, and the second SizeWithin holds that to the room there is.
// Without a scroll area in the centre nothing is resized.
void frmLXQ6540::fitToScreen(const QRect& available, const QMargins& frame) {
  auto* scroll = qobject_cast<QScrollArea*>(centralWidget());
  if (!scroll || !scroll->widget()) return;
  const QSize panel = scroll->widget()->size();
  QSize wanted(panel.width(), panel.height() + menuBar()->sizeHint().height());
  const QSize room = SizeWithin(wanted, available, frame);
  // Where one side scrolls, the other makes room for its scroll bar.
  const int across = scroll->verticalScrollBar()->sizeHint().width();
  const int down = scroll->horizontalScrollBar()->sizeHint().height();
  // Both tests use the room found before either bar was added, so the width added here does not
  // influence the test below it.
  if (room.height() < wanted.height()) wanted.rwidth() += across;
  if (room.width() < wanted.width()) wanted.rheight() += down;
  resize(SizeWithin(wanted, available, frame));
}

void frmLXQ6540::showEvent(QShowEvent* event) {
  // Only the first show sizes the window; hiding and showing it later keeps the size the user gave
  // it.
  if (!fitted_) {
    fitted_ = true;
    if (const QScreen* s = screen()) fitToScreen(s->availableGeometry());
  }
  QMainWindow::showEvent(event);
  // The chart was drawn for the screen the panel was made on; it follows the one it is on.
  followPixelRatio();
  // The native window may not exist before the first show, so the connection is made here. This
  // runs at every show, and Qt::UniqueConnection keeps the slot from being connected again; that
  // works for a member function but not for a lambda.
  if (QWindow* w = windowHandle())
    connect(w, &QWindow::screenChanged, this, &frmLXQ6540::followPixelRatio, Qt::UniqueConnection);
}

frmLXQ6540::~frmLXQ6540() {
  // The program's end closes the sample log cleanly: every queued row written.
  if (sampleLog_) {
    // The sinks hold a plain pointer to the log, so it is taken out before the log is closed and
    // then destroyed with the panel.
    auto& sinks = p_.measure.SampleSinks;
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sampleLog_.get()), sinks.end());
    sampleLog_->close();
  }
  // The link must not paint on a form that is gone.
  if (p_.link.CurrentForm == &surface_) p_.link.CurrentForm = nullptr;
  // The callback set in Form_Load captures this panel and must not be called after it is gone.
  p_.link.BoardChanged = nullptr;
}

void frmLXQ6540::showBoardInTitle() {
  const QString caption = chipCaption(p_.shell.DeviceType);
  if (!caption.isEmpty()) setWindowTitle(caption + BoardTitleSuffix(p_));
}

// Changes the text only. The address pair in tx is worked out by applyAddressBox, which the box
// runs on Enter or on losing focus.
void frmLXQ6540::setAddressBoxText(const QString& text) {
  if (!loaded_) Form_Load();
  surface_.setText(QStringLiteral("txtI2CADR"), text);
}

// Runs once. The flag is set before anything else because the layout call near the end lets events
// run, and a handler reached from there must not start a second load.
void frmLXQ6540::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  auto& cfg = p_.panel;
  auto& tx = p_.tx;
  auto& g = p_.graph;

  p_.link.CurrentForm = &surface_;
  surface_.setLampColour(kShpAttach, palette::LightGreen);

  // Each range is four times the one before it.
  cfg.LuxRangeTable = {1000, 4000, 16000, 64000};
  g.TraceColour = {255, 0, 0};
  p_.script.AbortRequest = false;
  p_.measure.CollectRunning = false;
  tx.BusBusy = false;
  cfg.RangeIndex = 0;
  cfg.ValueUnit = cfg.RawUnit = QStringLiteral("AD Cnt");
  cfg.ClockRef = 500000;

  for (int i = 0; i < kRegisterRows; ++i) {
    const QString n = SignedText(i);
    const auto tip = [this](const QString& name, const QString& text) {
      if (QWidget* w = surface_.widget(name)) w->setToolTip(text);
    };
    tip(member("txtRegHex", i), QStringLiteral("Enter Hex value, click Wr Button below to write to register") + n);
    tip(member("txtRegRd", i), QStringLiteral("Rd Hex Value, click RD Button below to read from register") + n);
    tip(member("cmdWrtReg", i), QStringLiteral("Click to Write to Register ") + n);
    tip(member("cmdRDReg", i), QStringLiteral("Click to Read from Register ") + n);
  }

  tx.I2cEndpoint = 2;
  cfg.ProxIrExternal = cfg.ProxMode = cfg.AlsMode = false;
  cfg.SingleShotMode = true;
  cfg.RangeIndexMirror = 0;
  cfg.IrScheme = 0;
  cfg.AdcBits = 12;

  // The mask, the 12 bits above and the maximum of 4095 below describe one resolution (2^12 - 1 =
  // 0xFFF = 4095) and have to agree.
  cfg.AdcCodeMask = 0xFFF;
  surface_.setText(member("lblIlimitsformat", 0), QStringLiteral("Single Polarity"));
  surface_.setText(member("lblIlimitsformat", 1), QStringLiteral("12 Bits"));
  cfg.SinglePolarity = true;
  cfg.ScaleMaxValue = 4095;
  cfg.ScaleMinValue = 0;
  surface_.setText(member("lblIlimitsformat", 2), PlainText(cfg.ScaleMaxValue) + QStringLiteral(" Max"));
  surface_.setText(member("lblIlimitsformat", 3), PlainText(cfg.ScaleMinValue) + QStringLiteral(" Min"));

  surface_.setVisible(QStringLiteral("Label36"), false);
  surface_.setVisible(QStringLiteral("txtADCRaw"), false);
  InitColours(p_.colours);
  surface_.setVisible(QStringLiteral("LblCommTest"), false);
  tx.ReadCount = 2;

  // The shadow is filled before showRegisterHex, which copies it into the boxes: rows 0 and 1 then
  // both show 00.
  tx.RegWriteShadow[0] = 0x00;
  tx.RegWriteShadow[1] = 0x00;
  tx.RegWriteShadow[2] = 0xFF;
  tx.RegWriteShadow[3] = 0x00;
  showRegisterHex(0);
  showRegisterHex(1);

  surface_.setText(QStringLiteral("txtFilePath"), DefaultRecordingPath(QCoreApplication::applicationDirPath()));
  surface_.setText(QStringLiteral("txtInterval"), QStringLiteral("8"));
  p_.measure.CollectRunning = false;

  // Eleven labels, from 0 to 400 in steps of 40.
  for (int k = 0; k <= 10; ++k) g.TimeAxisLabels[k] = PlainText(40 * k);
  surface_.setText(QStringLiteral("txtScale2"), QStringLiteral("4095"));
  surface_.setText(QStringLiteral("txtScale"), QStringLiteral("4095"));
  surface_.setText(QStringLiteral("txtScaleMin"), QStringLiteral("0"));
  surface_.setText(QStringLiteral("txtScaleMin2"), QStringLiteral("0"));
  // The box holds the highest value, so one is added for the full scale: 4095 gives 4096. A tenth
  // of that is 409.6, rounded to a step of 410, and the labels run 410, 820 and so on to 4100.
  g.GraphMax = RoundHalfEven(LeadingNumber(surface_.text(QStringLiteral("txtScale2"))) + 1);
  const std::int32_t step = RoundHalfEven(g.GraphMax / 10.0);
  g.ValueAxisLabels[0] = g.RawAxisLabels[0] = QStringLiteral("0");
  for (int k = 1; k <= 10; ++k) g.ValueAxisLabels[k] = g.RawAxisLabels[k] = PlainText(k * step);
  // The fill starts at index 1; element 0 keeps its value.
  std::fill(g.TraceY.begin() + 1, g.TraceY.end(), 1);
  DrawGrid();
  DrawGridLabels2();
  SaveScreen();

  surface_.setVisible(QStringLiteral("frmMode"), true);

  OptITime_Click(1);

  // Checking a button from code does not emit clicked, the signal the handlers are connected to,
  // so each handler is called by hand after its button is set.
  surface_.setChecked(member("OptPSrc", 3), true);
  OptPSrc_Click(3);
  surface_.setChecked(member("OptMFreq", 3), true);
  OptMFreq_Click(3);

  // Comes after the option handlers above, with row 1 before row 0, the same order
  // writeControlThenOperation keeps.
  WriteRegisterRow(p_, 1);
  WriteRegisterRow(p_, 0);

  showBoardInTitle();
  p_.link.BoardChanged = [this] { showBoardInTitle(); };

  // The call below flips this flag, so starting from false the panel opens in the compact layout.
  cfg.CompactView = false;
  Label13_DblClick();

  surface_.setText(member("txtIHigh", 0), QStringLiteral("1500"));
  surface_.setText(member("txtILow", 0), QStringLiteral("100"));
}

// Reached from both changeEvent and focusInEvent, so one activation can run it twice; the second
// run sets the same form and title again.
void frmLXQ6540::Form_Activate() {
  p_.link.CurrentForm = &surface_;
  showBoardInTitle();  // a second board may have been plugged in since
  letEventsRun();
}

// Toggles, so two calls restore the layout. The chip's layout must follow the common one because
// it overrides it: in the full layout the common one shows Frame11, and the LXQ6549's hides it
// again.
void frmLXQ6540::Label13_DblClick() {
  auto& cfg = p_.panel;
  cfg.CompactView = !cfg.CompactView;
  const bool compact = cfg.CompactView;
  applyCommonLayout(compact);
  if (p_.shell.DeviceType == kChip6549) applyLxq6549Layout(compact);
  if (p_.shell.DeviceType == kChip6547) applyLxq6547Layout();
  OrderTabsWithinFrames(this);  // the layout moves some controls
  // setChecked does not emit triggered, so the menu item follows the layout without toggling it a
  // second time.
  if (auto* full = findChild<QAction*>(QStringLiteral("mnuFullLayout"))) full->setChecked(!compact);
  letEventsRun();
}

// "View" > "Full Layout": the layout toggle of the "USB COMM" label, from the keyboard
// and for assistive technology.
void frmLXQ6540::buildViewMenu() {
  auto* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("mnuView"));
  auto* full = view->addAction(QStringLiteral("&Full Layout"));
  full->setObjectName(QStringLiteral("mnuFullLayout"));
  full->setCheckable(true);
  full->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  full->setToolTip(QStringLiteral("Shows the register table, loop timing, recording and single readings."));
  // Ignores the item's own check state and just toggles; the two stay in step because
  // Label13_DblClick sets the check mark from CompactView.
  connect(full, &QAction::triggered, this, [this] { Label13_DblClick(); });
}

namespace {

// These helpers take design units (twips) and convert them through the panel's scale, so scale_
// must have been set by buildControls. A name without a widget is skipped.
void setTop(WidgetControlSurface& s, const PanelScale& scale, const QString& name, int twips) {
  if (QWidget* w = s.widget(name)) w->move(w->x(), scale.px(twips));
}

void setHeight(WidgetControlSurface& s, const PanelScale& scale, const QString& name, int twips) {
  if (QWidget* w = s.widget(name)) w->resize(w->width(), scale.px(twips));
}

// Reads where the control stands now, so any move or resize of it has to come first. A missing
// control gives 0.
int bottomTwips(WidgetControlSurface& s, const PanelScale& scale, const QString& name) {
  QWidget* w = s.widget(name);
  return w ? scale.twips(w->y() + w->height()) : 0;
}

void showAll(WidgetControlSurface& s, std::initializer_list<QString> names, bool visible) {
  for (const QString& n : names) s.setVisible(n, visible);
}

}  // namespace

// Sets visibility and positions for both states explicitly, so it can be run from either layout
// without relying on the previous one.
void frmLXQ6540::applyCommonLayout(bool compact) {
  auto& s = surface_;
  if (QWidget* swatch = s.widget(QStringLiteral("Picture3"))) {
    if (compact)
      swatch->setGeometry(scale_.px(4200), scale_.px(5880), scale_.px(7560), scale_.px(3855));
    else
      swatch->setGeometry(scale_.px(2530), scale_.px(7920), scale_.px(1575), scale_.px(1935));
  }
  // Hidden in both layouts, unlike the list below, which is shown in the full one.
  showAll(s, {QStringLiteral("Frame12"), QStringLiteral("Frame10")}, false);
  showAll(s,
          {QStringLiteral("Frame4"), QStringLiteral("Frame5"), QStringLiteral("Frame11"), QStringLiteral("Frame2"),
           QStringLiteral("Frame3"), QStringLiteral("frmDataRecord"), member("OptITime", 2), member("OptITime", 3),
           member("OptMeasure", 1), member("OptMeasure", 2), member("OptMeasure", 3), QStringLiteral("cmdRead_ADC"),
           QStringLiteral("cmdProx_IR")},
          !compact);
  setHeight(s, scale_, QStringLiteral("frmMeasure"), compact ? 1635 : 3615);
  setTop(s, scale_, QStringLiteral("frmProxControl"), compact ? 3180 : 4200);
  // In the compact layout this frame hangs directly under frmProxControl, so that frame must
  // already have been moved by the line above. With its top at 3180 and a height of 1500, fraINT
  // would start at about 4680.
  setTop(s, scale_, QStringLiteral("fraINT"), compact ? bottomTwips(s, scale_, QStringLiteral("frmProxControl")) : 5640);
}

// Runs after applyCommonLayout and undoes parts of it: Frame11, OptMeasure 3 and cmdProx_IR stay
// hidden even in the full layout, and fraINT gets a fixed top. The compact height of frmMeasure is
// left as the common layout set it.
void frmLXQ6540::applyLxq6549Layout(bool compact) {
  auto& s = surface_;
  showAll(s,
          {QStringLiteral("Frame6"), QStringLiteral("Frame7"), QStringLiteral("Frame11"), QStringLiteral("FraScheme"),
           QStringLiteral("frmProxControl"), member("OptMeasure", 3), member("OptMeasure", 4), member("OptMeasure", 7),
           QStringLiteral("cmdProx_IR")},
          false);
  setTop(s, scale_, member("OptMeasure", 6), 1000);
  setTop(s, scale_, member("OptMeasure", 2), 1960);
  setTop(s, scale_, QStringLiteral("fraINT"), 2760);
  setTop(s, scale_, QStringLiteral("Frame3"), compact ? 5240 : 5640);
  if (!compact) setHeight(s, scale_, QStringLiteral("frmMeasure"), 2295);
}

// The same for both layouts, hence no parameter. OptMeasure 2 and 3 are moved even while the
// compact layout hides them; OptMeasure 1 has to be hidden again because the full layout shows it.
void frmLXQ6540::applyLxq6547Layout() {
  auto& s = surface_;
  showAll(s, {member("OptMeasure", 5), member("OptMeasure", 1)}, false);
  setTop(s, scale_, member("OptMeasure", 7), 680);
  setTop(s, scale_, member("OptMeasure", 6), 1000);
  setTop(s, scale_, member("OptMeasure", 3), 1640);
  setTop(s, scale_, member("OptMeasure", 2), 1960);
}

// Rewrites the box in upper case and replaces anything beyond 255 with 88: "1a0" is 416, so the
// box shows 88, with 0x88 stored for writing and 0x89 for reading. The sum is cut to eight bits,
// so FF gives a read address of 00.
void frmLXQ6540::applyAddressBox() {
  const QString box = QStringLiteral("txtI2CADR");
  surface_.setText(box, surface_.text(box).toUpper());
  if (std::abs(static_cast<int>(HexVal(surface_.text(box)))) > 255) surface_.setText(box, QStringLiteral("88"));
  const auto value = static_cast<std::uint8_t>(HexVal(surface_.text(box)) & 0xFF);
  p_.tx.I2cAddrWrite = value;
  p_.tx.I2cAddrRead = static_cast<std::uint8_t>(value + 1);
}

void frmLXQ6540::txtI2CADR_KeyPress(int keyCode) {
  if (keyCode == kEnterKey) applyAddressBox();
}

void frmLXQ6540::txtI2CADR_LostFocus() { applyAddressBox(); }

// An unset hook is an empty std::function, and calling one throws; each menu handler here
// therefore tests its hook first and does nothing without it.
void frmLXQ6540::mnuScript_Click() {
  if (hooks_.showScript) hooks_.showScript();
}

void frmLXQ6540::mnuSimBoard_Click() {
  if (hooks_.showSimBoard) hooks_.showSimBoard();
}

void frmLXQ6540::mnuOpenSampleLog_Click() {
  if (hooks_.openSampleLog) hooks_.openSampleLog();
}

void frmLXQ6540::mnuAbout_Click() {
  if (hooks_.showAbout) hooks_.showAbout();
}

void frmLXQ6540::mnuScriptFormat_Click() {
  if (hooks_.showScriptFormat) hooks_.showScriptFormat();
}

// During a collection this only clears the run flag and notes the request, since unloading the
// forms now would pull them from under the loop still on the stack.
void frmLXQ6540::Command4_Click() {
  p_.measure.CollectRunning = false;
  if (collectDepth_ > 0) {
    exitAfterCollection_ = true;  // carried out once the loop has returned
    return;
  }
  if (hooks_.unloadAbout) hooks_.unloadAbout();
  if (hooks_.unloadScript) hooks_.unloadScript();
  if (hooks_.unloadStartup) hooks_.unloadStartup();
}

// The link is shut down first, then waiting events are handled.
void frmLXQ6540::Form_QueryUnload() {
  UsbShutdown(p_);
  letEventsRun();
}

// Two ways through: with a collection on the stack the close is refused and remembered, otherwise
// it is accepted and the shutdown runs once, however often the window is closed again.
void frmLXQ6540::closeEvent(QCloseEvent* event) {
  if (collectDepth_ > 0) {
    // The collection runs inside an event of this window: it ends first, and the window
    // closes once its loop has returned, so nothing touches a closed link or a gone form.
    // A script pass started from inside the collection holds the loop below it: it stops
    // after its row, so the collection can return.
    p_.measure.CollectRunning = false;
    p_.script.AbortRequest = true;
    closeAfterCollection_ = true;
    event->ignore();
    return;
  }
  event->accept();
  QMainWindow::closeEvent(event);
  // Closing the start-up form may close this window again on its way out.
  if (closing_) return;
  // Must be set before the calls below, because a nested close arrives while they are still
  // running and has to find it.
  closing_ = true;
  // The log is closed while the link is still up and the window can still report a failure or
  // dropped rows.
  closeSampleLog();
  Form_QueryUnload();
  if (hooks_.unloadStartup) hooks_.unloadStartup();
}

// Qt sends ActivationChange on losing activation as well as on gaining it; isActiveWindow picks
// out the gain.
void frmLXQ6540::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmLXQ6540::focusInEvent(QFocusEvent* event) {
  QMainWindow::focusInEvent(event);
  Form_Activate();
}

// eventFilter tells these controls apart by object name, so a control added here also needs a
// branch there.
void frmLXQ6540::installEntryFilters() {
  for (const QString& name : {QStringLiteral("txtI2CADR"), QStringLiteral("Label13"), QStringLiteral("cmdProx_IR"),
                              QStringLiteral("txtInterval")})
    if (QWidget* w = surface_.widget(name)) w->installEventFilter(this);
  for (int i = 0; i < kRegisterRows; ++i)
    if (QWidget* w = surface_.widget(member("txtRegHex", i))) w->installEventFilter(this);
}

// Only watches: the handlers run first, then the base class's answer is returned, so the control
// still gets the event. Pressing Enter and then leaving a box therefore runs its handler twice,
// once for each.
bool frmLXQ6540::eventFilter(QObject* watched, QEvent* event) {
  const QString name = watched->objectName();
  const bool enter = event->type() == QEvent::KeyPress &&
                     (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
  // Focus taken by another window (a message box, a menu, another program) comes back to
  // the box; only a move to another control of the form is a loss of focus.
  const bool focusOut = event->type() == QEvent::FocusOut && movesWithinForm(static_cast<QFocusEvent*>(event));
  if (name == QLatin1String("txtInterval")) {
    if (enter) txtInterval_KeyPress(kEnterKey);
    if (focusOut) txtInterval_LostFocus();
  } else if (name == QLatin1String("cmdProx_IR")) {
    // Tested without the focus reason, so it also runs when the window is activated again with
    // this button focused.
    if (event->type() == QEvent::FocusIn) cmdProx_IR_GotFocus();
  } else if (name == QLatin1String("Label13")) {
    if (event->type() == QEvent::MouseButtonDblClick) Label13_DblClick();
  } else if (name == QLatin1String("txtI2CADR")) {
    if (enter) txtI2CADR_KeyPress(kEnterKey);
    if (focusOut) txtI2CADR_LostFocus();
  } else if (name.startsWith(QLatin1String("txtRegHex_"))) {
    // Skips the ten characters of "txtRegHex_", so "txtRegHex_7" gives row 7.
    const int row = name.mid(10).toInt();
    if (enter) txtRegHex_KeyPress(row, kEnterKey);
    if (focusOut) txtRegHex_LostFocus(row);
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmLXQ6540::connectHandlers() {
  const auto onClick = [this](const QString& name, auto handler) {
    if (auto* b = surface_.find<QAbstractButton>(name)) connect(b, &QAbstractButton::clicked, this, handler);
  };
  // Since clicked does not say which element of the array was pressed, each connection carries its
  // own copy of the index. An element that does not exist is skipped.
  const auto onArray = [this](const char* array, std::initializer_list<int> indices, void (frmLXQ6540::*handler)(int)) {
    for (int k : indices)
      if (auto* b = surface_.find<QAbstractButton>(member(array, k)))
        connect(b, &QAbstractButton::clicked, this, [this, handler, k] { (this->*handler)(k); });
  };

  onClick(QStringLiteral("Command4"), &frmLXQ6540::Command4_Click);
  // Found only if the menu was built before this runs; the constructor calls buildControls first.
  if (auto* script = findChild<QAction*>(QStringLiteral("mnuScript")))
    connect(script, &QAction::triggered, this, &frmLXQ6540::mnuScript_Click);
  // Decided once, at construction, by whether the hook was given.
  if (hooks_.showSimBoard) AddSimBoardMenuItem(menuBar(), [this] { mnuSimBoard_Click(); });

  onArray("cmdWrtReg", {0, 1, 2, 3, 4, 5, 6, 7, 8}, &frmLXQ6540::cmdWrtReg_Click);
  onArray("cmdRDReg", {0, 1, 2, 3, 4, 5, 6, 7, 8}, &frmLXQ6540::cmdRDReg_Click);
  onClick(QStringLiteral("cmdReadAllRegs"), &frmLXQ6540::cmdReadAllRegs_Click);

  onArray("OptMeasure", {0, 1, 2, 3, 4, 5, 6, 7}, &frmLXQ6540::OptMeasure_Click);
  onArray("OptITime", {0, 1, 2, 3}, &frmLXQ6540::OptITime_Click);
  onArray("OptGain", {0, 1, 2, 3}, &frmLXQ6540::OptGain_Click);
  onArray("OptIRMode", {0, 1}, &frmLXQ6540::OptIRMode_Click);
  onClick(member("OptMode", 2), &frmLXQ6540::OptMode_Click);

  // Only elements 0 and 3 of this array are connected.
  onArray("OptMFreq", {0, 3}, &frmLXQ6540::OptMFreq_Click);
  onArray("OptPSrc", {0, 1, 2, 3}, &frmLXQ6540::OptPSrc_Click);
  // The three buttons share one handler, which is not told which of them was clicked.
  for (int k = 0; k < 3; ++k) onClick(member("OptProxE", k), &frmLXQ6540::OptProxE_Click);
  onClick(QStringLiteral("ChKLed"), &frmLXQ6540::ChKLed_Click);

  onClick(QStringLiteral("cmdReadILimits"), &frmLXQ6540::cmdReadILimits_Click);
  onClick(QStringLiteral("cmdWrtILimits"), &frmLXQ6540::cmdWrtILimits_Click);
  onArray("optINTP", {0, 1, 2, 3}, &frmLXQ6540::optINTP_Click);
  onClick(QStringLiteral("cmdSampleIIIntr"), &frmLXQ6540::cmdSampleIIIntr_Click);
  onClick(QStringLiteral("cmdSampleInterrupt"), &frmLXQ6540::cmdSampleInterrupt_Click);

  onClick(QStringLiteral("cmdScale"), &frmLXQ6540::cmdScale_Click);

  onClick(QStringLiteral("cmdRead_ADC"), &frmLXQ6540::cmdRead_ADC_Click);
  onClick(QStringLiteral("cmdProx_IR"), &frmLXQ6540::cmdProx_IR_Click);

  onClick(QStringLiteral("cmdCollectData"), &frmLXQ6540::cmdCollectData_Click);
  onClick(QStringLiteral("cmdStopData"), &frmLXQ6540::cmdStopData_Click);
  onClick(QStringLiteral("cmdClearHist"), &frmLXQ6540::cmdClearHist_Click);
  onClick(QStringLiteral("cmdAutoScale"), &frmLXQ6540::cmdAutoScale_Click);
  onClick(QStringLiteral("cmdBrowse"), &frmLXQ6540::cmdBrowse_Click);
  onArray("cmdStartRec", {0}, &frmLXQ6540::cmdStartRec_Click);
}

// Other handlers can run inside this call, a close or a click among them, so a caller must not
// assume that shared state is unchanged when it returns.
void frmLXQ6540::letEventsRun() {
  LetEventsRun(p_);
}

// Updates the box from the shadow and sends nothing to the board. A row outside the shadow is
// ignored.
void frmLXQ6540::showRegisterHex(int row) {
  if (row < 0 || row >= static_cast<int>(p_.tx.RegWriteShadow.size())) return;
  surface_.setText(member("txtRegHex", row), Hex2(p_.tx.RegWriteShadow[static_cast<std::size_t>(row)]));
}

}  // namespace corvane
