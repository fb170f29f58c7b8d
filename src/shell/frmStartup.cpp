#include "shell/frmStartup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>

#include "boardlink/BoardList.h"
#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/frmGPIO.h"
#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/ProgramEvents.h"
#include "shell/PanelHost.h"
#include "shell/frmAbout2.h"
#include "simwindow/SimBoardMenu.h"
#include "ui/ButtonActions.h"
#include "ui/CaptionFit.h"
#include "ui/HelpMenu.h"
#include "ui/Lamp.h"
#include "ui/SpokenNames.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace corvane {

namespace {

const QString kNotConnected =
    QStringLiteral("Evaluation Board is not connected, or another application is using it.");

// Shown under the controls while no board is attached once the attach wait is over.
const QString kNoBoardHint =
    QStringLiteral("No board found: corvane-als --simulate runs on the simulated board; corvane-als --udev-rule "
                   "gives a user who is not root access to a real one.");
// The same place on the simulated board, which is only ever unplugged from its window.
const QString kSimBoardUnpluggedHint =
    QStringLiteral("The simulated board is unplugged: \"Plug in\" in its window (menu \"Simulated Board\u2026\") "
                   "plugs it back in.");

struct LampDesign {
  const char* name;
  int row;
  bool visible;
};

// Shp_USB_Init and ShpAttach sit under their words of Label2; Shp_USB_Info and
// Shp_USB_Transfer are kept up to date by the link but not shown.
constexpr LampDesign kLamps[] = {
    {"Shp_USB_Init", 0, true},
    {"ShpAttach", 0, true},
    {"Shp_USB_Info", 1, false},
    {"Shp_USB_Transfer", 1, false},
};
constexpr int kLampSize = 17;
// What a window manager's frame takes of the screen's width, at most.
constexpr int kWindowFrameAllowance = 32;
// What a window manager puts in a title bar beside the title (the icon, the buttons and
// their margins), in lines of the desktop font.
constexpr int kTitleBarExtraLines = 8;
// The wait after the USB library's start, before the link is opened.
constexpr std::int64_t kUsbInitWaitMs = 20;

}  // namespace

const QStringList& ChipTypeItems() {
  static const QStringList items = {QStringLiteral("ALS Type Selections"), QStringLiteral("LXQ6540 Adr 88"),
                                    QStringLiteral("LXQ6542 Adr 88"), QStringLiteral("LXQ6547 Adr 88"),
                                    QStringLiteral("LXQ6549 Adr 88")};
  return items;
}

QString ChipTypeForIndex(int index) {
  static const QStringList types = {QString(), QStringLiteral("LXQ6540"), QStringLiteral("LXQ6542"),
                                    QStringLiteral("LXQ6547"), QStringLiteral("LXQ6549")};
  return index >= 0 && index < types.size() ? types[index] : QString();
}

frmStartup::frmStartup(Program& program, PanelHost* panel, QWidget* parent, Completion completion)
    : QMainWindow(parent), p_(program), panel_(panel), surface_(this) {
  setObjectName(QStringLiteral("frmStartup"));
  buildControls();
  if (completion == Completion::AtConstruction) completeForm();
  endProgram_ = [] { QApplication::quit(); };
  p_.link.StartupForm = &surface_;
}

frmStartup::~frmStartup() {
  if (about_) delete about_.data();
  if (scriptFormat_) delete scriptFormat_.data();
  if (p_.link.StartupForm == &surface_) p_.link.StartupForm = nullptr;
  if (p_.link.CurrentForm == &surface_) p_.link.CurrentForm = nullptr;
}

// The controls, their names and the hint: all that Form_Load's steps use. Nothing here
// measures a text or reads an icon.
void frmStartup::buildControls() {
  UseClicksForButtonActions();
  setWindowTitle(QStringLiteral("Corvane ALS / Proximity Evaluation Software"));
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  setCentralWidget(central);

  label1_ = new QLabel(QStringLiteral("Select DCP Type"), central);
  label1_->setObjectName(QStringLiteral("Label1"));

  cboTypeSelect_ = new QComboBox(central);
  cboTypeSelect_->setObjectName(QStringLiteral("cboTypeSelect"));
  cboTypeSelect_->setEditable(false);
  // A choice in the list; programmatic selections call the handler themselves.
  connect(cboTypeSelect_, &QComboBox::activated, this, [this](int) { cboTypeSelect_Click(); });
  // Assistive technology chooses an item by selecting it in the closed list (its toggle
  // action): that is a choice in the list as well.
  connect(cboTypeSelect_->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            if (cboTypeSelect_->view()->isVisible() || selected.indexes().isEmpty()) return;
            const int row = selected.indexes().first().row();
            if (row == cboTypeSelect_->currentIndex()) return;
            selectType(row);
          });

  label2_ = new QLabel(QStringLiteral("USB Init              Attach  "), central);
  label2_->setObjectName(QStringLiteral("Label2"));

  for (const LampDesign& design : kLamps) {
    auto* lamp = new Lamp(central, Lamp::Shape::Circle);
    lamp->setObjectName(QString::fromLatin1(design.name));
    lamp->setVisible(design.visible);
  }

  static constexpr SpokenName kSpokenNames[] = {{"cboTypeSelect", "Select DCP Type"},
                                                {"Shp_USB_Init", "USB Init lamp"},
                                                {"ShpAttach", "Attach lamp"},
                                                {"Shp_USB_Info", "USB Info lamp"},
                                                {"Shp_USB_Transfer", "USB Transfer lamp"}};
  NameControls(central, kSpokenNames);
  DescribeLinkLamps(central);

  // One line under the list and the lamps; the form widens for it while it shows.
  boardHint_ = new QLabel(kNoBoardHint, central);
  boardHint_->setObjectName(QStringLiteral("lblNoBoardHint"));
  boardHint_->hide();
  if (auto* attach = central->findChild<Lamp*>(QStringLiteral("ShpAttach")))
    connect(attach, &Lamp::colourChanged, this, [this](int) { updateBoardHint(); });
}

void frmStartup::completeForm() {
  if (complete_) return;
  complete_ = true;
  // Here, not with the controls: the menu bar's overflow button reads its icon from the
  // style, and the program's first icon read sets up the image readers.
  AddHelpMenu(menuBar(), {[this] { mnuAbout_Click(); }, [this] { mnuScriptFormat_Click(); }});
  if (openSimBoard_) AddSimBoardMenuItem(menuBar(), [this] { mnuSimBoard_Click(); });
  if (openSampleLog_) addSampleLogMenu();

  // The list and its caption keep their design place and grow to what their texts need
  // at the desktop's font; the lamp captions follow to their right.
  label1_->setGeometry(16, 24, 180, 20);
  FitCaption(label1_);

  cboTypeSelect_->setGeometry(16, label1_->geometry().bottom() + 5, 180, 24);
  // Sized for its longest item; the list stays empty until the load fills it.
  cboTypeSelect_->addItems(ChipTypeItems());
  FitCaption(cboTypeSelect_);
  cboTypeSelect_->clear();

  const QString caption2 = label2_->text();
  const QFontMetrics metrics(label2_->font());
  const int label2Left = std::max(label1_->geometry().right(), cboTypeSelect_->geometry().right()) + 16;
  label2_->setGeometry(label2Left, label1_->y(), metrics.horizontalAdvance(caption2) + 8, label1_->height());
  FitCaption(label2_);
  // Column of each visible lamp: the middle of "USB Init" and of "Attach".
  const int attachStart = metrics.horizontalAdvance(caption2.left(caption2.indexOf(QStringLiteral("Attach"))));
  const int columns[] = {label2Left + metrics.horizontalAdvance(QStringLiteral("USB Init")) / 2,
                         label2Left + attachStart + metrics.horizontalAdvance(QStringLiteral("Attach")) / 2};
  const int lampTop = cboTypeSelect_->geometry().center().y() - kLampSize / 2;
  for (std::size_t i = 0; i < std::size(kLamps); ++i) {
    const LampDesign& design = kLamps[i];
    if (auto* lamp = centralWidget()->findChild<Lamp*>(QString::fromLatin1(design.name)))
      lamp->setGeometry(columns[i % 2] - kLampSize / 2, lampTop + design.row * 28, kLampSize, kLampSize);
  }

  // Selectable text makes the hint a text document, which takes the font: set here too.
  boardHint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  boardHint_->move(16, cboTypeSelect_->geometry().bottom() + 14);
  // Wide enough that the window manager shows the whole title, where the screen has room.
  // Title bars set their text in bold.
  QFont titleFont = font();
  titleFont.setBold(true);
  const QFontMetrics titleMetrics(titleFont);
  int titleWidth = titleMetrics.horizontalAdvance(windowTitle()) + kTitleBarExtraLines * titleMetrics.height();
  if (const QScreen* s = screen()) titleWidth = std::min(titleWidth, s->availableGeometry().width() - kWindowFrameAllowance);
  sizeWithoutHint_ = QSize(std::max(label2_->geometry().right() + 16, titleWidth),
                           cboTypeSelect_->geometry().bottom() + 28 + menuBar()->sizeHint().height());
  const bool hintShown = boardHint_->isVisibleTo(this);
  setFixedSize(hintShown ? sizeWithHint() : sizeWithoutHint_);
}

void frmStartup::setVisible(bool visible) {
  if (visible) completeForm();
  QMainWindow::setVisible(visible);
}

QSize frmStartup::sizeWithHint() {
  // One line where the screen has room for it; else wrapped to the screen's width, so that
  // at a large desktop font the whole hint stays on screen.
  boardHint_->setWordWrap(false);
  QSize hint = boardHint_->sizeHint();
  const QScreen* s = screen();
  const int room = s ? s->availableGeometry().width() - 2 * 16 - kWindowFrameAllowance : hint.width();
  if (hint.width() > room && room > 0) {
    boardHint_->setWordWrap(true);
    hint = QSize(room, boardHint_->heightForWidth(room));
  }
  boardHint_->resize(hint);
  return QSize(std::max(sizeWithoutHint_.width(), boardHint_->geometry().right() + 16),
               boardHint_->geometry().bottom() + 14 + menuBar()->sizeHint().height());
}

void frmStartup::setBoardHintText(const QString& text) {
  boardHint_->setText(text);
  if (complete_ && boardHint_->isVisibleTo(this)) setFixedSize(sizeWithHint());
}

void frmStartup::updateBoardHint() {
  const bool show = attachWaitOver_ && !p_.link.UsbAttached;
  // Boards attached but not taken (all held, or not the one asked for) are named, not
  // "No board found".
  if (show && !openSimBoard_ && p_.env.usb) {
    UsbMatch match;
    match.vendorId = p_.env.vendorId;
    std::vector<UsbBoardListing> boards;
    const QString why = p_.env.usb->ListBoards(match, &boards) == usbstatus::Success
                            ? BoardChoiceFailure(boards, p_.env.board)
                            : QString();
    if (boardHint_->text() != (why.isEmpty() ? kNoBoardHint : why)) setBoardHintText(why.isEmpty() ? kNoBoardHint : why);
  }
  if (show == boardHint_->isVisibleTo(this)) return;
  boardHint_->setVisible(show);
  if (complete_) setFixedSize(show ? sizeWithHint() : sizeWithoutHint_);
}

void frmStartup::letEventsRun() {
  LetEventsRun(p_);
}

void frmStartup::Form_Load() {
  makeCurrent();
  InitColours(p_.colours);
  p_.link.UsbAttached = false;
  p_.link.UsbDetached = false;
  UsbInit(p_);
  // The wait after the library's start. A form not complete yet gets its menus and sizes
  // in it, then sleeps the rest.
  const std::int64_t waitStartUs = p_.env.clock ? p_.env.clock->nowUs() : 0;
  completeForm();
  if (p_.env.clock) {
    const std::int64_t leftUs = kUsbInitWaitMs * 1000 - (p_.env.clock->nowUs() - waitStartUs);
    if (leftUs > 0) p_.env.clock->sleepMs((leftUs + 999) / 1000);
  }
  p_.link.KeepLinkOpen = false;
  UsbOpen(p_);
  letEventsRun();
  attachWaitOver_ = true;
  updateBoardHint();
  if (!freedBoards_) {
    freedBoards_ = new QTimer(this);
    freedBoards_->setInterval(1000);
    connect(freedBoards_, &QTimer::timeout, this, [this] {
      if (p_.link.UsbAttached || !isVisible() || !p_.env.usb) return;
      p_.env.usb->offerBoardsAgain();
      updateBoardHint();
    });
    freedBoards_->start();
  }
  p_.shell.DeviceType.clear();
  cboTypeSelect_->clear();
  cboTypeSelect_->addItems(ChipTypeItems());
  selectType(0);
  letEventsRun();
}

void frmStartup::Form_Activate() {
  makeCurrent();
  selectType(0);
}

void frmStartup::selectType(int index) {
  cboTypeSelect_->setCurrentIndex(index);
  cboTypeSelect_Click();
}

void frmStartup::cboTypeSelect_Click() {
  const int k = cboTypeSelect_->currentIndex();
  makeCurrent();
  p_.shell.StartupReturn = false;

  const bool refused = k != 0 && !p_.link.UsbAttached;
  if (refused) {
    if (p_.env.dialogs) p_.env.dialogs->message(NotConnectedText(p_, kNotConnected));
    selectType(0);
    letEventsRun();
  }
  if (!p_.link.UsbAttached) return;

  UsbOpen(p_);
  // From now on register accesses find the link open.
  p_.link.KeepLinkOpen = true;
  EnsureGpioForm(p_);
  makeCurrent();
  letEventsRun();
  makeCurrent();

  // A board that arrives while the refusal is on screen does not turn the refused
  // choice into an accepted one.
  const QString type = ChipTypeForIndex(refused ? 0 : k);
  if (type.isEmpty()) return;
  p_.shell.DeviceType = type;
  // The address is stored before the panel loads, so the panel's start-up writes
  // already go to the chip's address.
  const QString address = QStringLiteral("88");
  p_.tx.I2cAddrWrite = static_cast<std::uint8_t>(HexVal(address));
  p_.tx.I2cAddrRead = static_cast<std::uint8_t>(p_.tx.I2cAddrWrite + 1);
  if (panel_) {
    panel_->touchAddressBox(address);
    panel_->showPanel();
  }
  hide();
  letEventsRun();
}

void frmStartup::mnuAbout_Click() {
  if (!about_) about_ = new frmAbout2();
  about_->show();
  about_->raise();
}

void frmStartup::mnuScriptFormat_Click() {
  if (!scriptFormat_) scriptFormat_ = new frmScriptFormat();
  scriptFormat_->show();
  scriptFormat_->raise();
  scriptFormat_->activateWindow();
}

void frmStartup::setSimBoardOpener(std::function<void()> open) {
  const bool first = !openSimBoard_;
  openSimBoard_ = std::move(open);
  if (first && openSimBoard_) {
    if (complete_) AddSimBoardMenuItem(menuBar(), [this] { mnuSimBoard_Click(); });
    setBoardHintText(kSimBoardUnpluggedHint);
  }
}

void frmStartup::mnuSimBoard_Click() {
  if (openSimBoard_) openSimBoard_();
}

void frmStartup::setSampleLogOpener(std::function<void()> open) {
  const bool first = !openSampleLog_;
  openSampleLog_ = std::move(open);
  if (first && openSampleLog_ && complete_) addSampleLogMenu();
}

void frmStartup::addSampleLogMenu() {
  auto* data = new QMenu(QStringLiteral("&Data"), menuBar());
  data->setObjectName(QStringLiteral("mnuData"));
  QAction* open = data->addAction(QStringLiteral("&Open Sample Log…"));
  open->setObjectName(QStringLiteral("mnuOpenSampleLog"));
  connect(open, &QAction::triggered, this, &frmStartup::mnuOpenSampleLog_Click);
  // Before "Help", which stays last.
  const QList<QAction*> items = menuBar()->actions();
  if (items.isEmpty())
    menuBar()->addMenu(data);
  else
    menuBar()->insertMenu(items.first(), data);
}

void frmStartup::mnuOpenSampleLog_Click() {
  if (openSampleLog_) openSampleLog_();
}

void frmStartup::unloadAbout() {
  if (about_) about_->close();
  // The format page is a help window like the About box and goes with it.
  if (scriptFormat_) scriptFormat_->close();
}

void frmStartup::Form_QueryUnload() {
  makeCurrent();
  UsbShutdown(p_);
}

bool frmStartup::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::WindowActivate) Form_Activate();
  return handled;
}

void frmStartup::closeEvent(QCloseEvent* event) {
  event->accept();
  if (unloaded_) return;
  unloaded_ = true;
  Form_QueryUnload();
  // The program ends with this form: every other form goes with it.
  unloadAbout();
  if (endProgram_) endProgram_();
}

}  // namespace corvane
