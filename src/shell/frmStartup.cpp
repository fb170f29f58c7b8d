#include "shell/frmStartup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>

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

frmStartup::frmStartup(Program& program, PanelHost* panel, QWidget* parent)
    : QMainWindow(parent), p_(program), panel_(panel), surface_(this) {
  setObjectName(QStringLiteral("frmStartup"));
  buildControls();
  endProgram_ = [] { QApplication::quit(); };
  p_.link.StartupForm = &surface_;
}

frmStartup::~frmStartup() {
  if (about_) delete about_.data();
  if (scriptFormat_) delete scriptFormat_.data();
  if (p_.link.StartupForm == &surface_) p_.link.StartupForm = nullptr;
  if (p_.link.CurrentForm == &surface_) p_.link.CurrentForm = nullptr;
}

void frmStartup::buildControls() {
  UseClicksForButtonActions();
  setWindowTitle(QStringLiteral("Corvane ALS / Proximity Evaluation Software"));
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  setCentralWidget(central);

  // The list and its caption keep their design place and grow to what their texts need
  // at the desktop's font; the lamp captions follow to their right.
  auto* label1 = new QLabel(QStringLiteral("Select DCP Type"), central);
  label1->setObjectName(QStringLiteral("Label1"));
  label1->setGeometry(16, 24, 180, 20);
  FitCaption(label1);

  cboTypeSelect_ = new QComboBox(central);
  cboTypeSelect_->setObjectName(QStringLiteral("cboTypeSelect"));
  cboTypeSelect_->setEditable(false);
  cboTypeSelect_->setGeometry(16, label1->geometry().bottom() + 5, 180, 24);
  // Sized for its longest item; the list stays empty until the load fills it.
  cboTypeSelect_->addItems(ChipTypeItems());
  FitCaption(cboTypeSelect_);
  cboTypeSelect_->clear();
  // A choice in the list; programmatic selections call the handler themselves.
  connect(cboTypeSelect_, &QComboBox::activated, this, [this](int) { cboTypeSelect_Click(); });

  const QString caption2 = QStringLiteral("USB Init              Attach  ");
  auto* label2 = new QLabel(caption2, central);
  label2->setObjectName(QStringLiteral("Label2"));
  const QFontMetrics metrics(label2->font());
  const int label2Left = std::max(label1->geometry().right(), cboTypeSelect_->geometry().right()) + 16;
  label2->setGeometry(label2Left, label1->y(), metrics.horizontalAdvance(caption2) + 8, label1->height());
  FitCaption(label2);
  // Column of each visible lamp: the middle of "USB Init" and of "Attach".
  const int attachStart = metrics.horizontalAdvance(caption2.left(caption2.indexOf(QStringLiteral("Attach"))));
  const int columns[] = {label2Left + metrics.horizontalAdvance(QStringLiteral("USB Init")) / 2,
                         label2Left + attachStart + metrics.horizontalAdvance(QStringLiteral("Attach")) / 2};
  const int lampTop = cboTypeSelect_->geometry().center().y() - kLampSize / 2;

  for (std::size_t i = 0; i < std::size(kLamps); ++i) {
    const LampDesign& design = kLamps[i];
    auto* lamp = new Lamp(central, Lamp::Shape::Circle);
    lamp->setObjectName(QString::fromLatin1(design.name));
    lamp->setGeometry(columns[i % 2] - kLampSize / 2, lampTop + design.row * 28, kLampSize, kLampSize);
    lamp->setVisible(design.visible);
  }

  static constexpr SpokenName kSpokenNames[] = {{"cboTypeSelect", "Select DCP Type"},
                                                {"Shp_USB_Init", "USB Init lamp"},
                                                {"ShpAttach", "Attach lamp"},
                                                {"Shp_USB_Info", "USB Info lamp"},
                                                {"Shp_USB_Transfer", "USB Transfer lamp"}};
  NameControls(central, kSpokenNames);
  DescribeLinkLamps(central);

  AddHelpMenu(menuBar(), {[this] { mnuAbout_Click(); }, [this] { mnuScriptFormat_Click(); }});

  // One line under the list and the lamps; the form widens for it while it shows.
  boardHint_ = new QLabel(kNoBoardHint, central);
  boardHint_->setObjectName(QStringLiteral("lblNoBoardHint"));
  boardHint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int hintTop = cboTypeSelect_->geometry().bottom() + 14;
  boardHint_->move(16, hintTop);
  boardHint_->hide();
  if (auto* attach = central->findChild<Lamp*>(QStringLiteral("ShpAttach")))
    connect(attach, &Lamp::colourChanged, this, [this](int) { updateBoardHint(); });

  sizeWithoutHint_ = QSize(label2->geometry().right() + 16,
                           cboTypeSelect_->geometry().bottom() + 28 + menuBar()->sizeHint().height());
  setBoardHintText(kNoBoardHint);
  setFixedSize(sizeWithoutHint_);
}

void frmStartup::setBoardHintText(const QString& text) {
  boardHint_->setText(text);
  boardHint_->resize(boardHint_->sizeHint());
  sizeWithHint_ = QSize(std::max(sizeWithoutHint_.width(), boardHint_->geometry().right() + 16),
                        boardHint_->geometry().bottom() + 14 + menuBar()->sizeHint().height());
  if (boardHint_->isVisibleTo(this)) setFixedSize(sizeWithHint_);
}

void frmStartup::updateBoardHint() {
  const bool show = attachWaitOver_ && !p_.link.UsbAttached;
  if (show == boardHint_->isVisibleTo(this)) return;
  boardHint_->setVisible(show);
  setFixedSize(show ? sizeWithHint_ : sizeWithoutHint_);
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
  if (p_.env.clock) p_.env.clock->sleepMs(20);
  p_.link.KeepLinkOpen = false;
  UsbOpen(p_);
  letEventsRun();
  attachWaitOver_ = true;
  updateBoardHint();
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
    AddSimBoardMenuItem(menuBar(), [this] { mnuSimBoard_Click(); });
    setBoardHintText(kSimBoardUnpluggedHint);
  }
}

void frmStartup::mnuSimBoard_Click() {
  if (openSimBoard_) openSimBoard_();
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
