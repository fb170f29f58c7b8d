#include "panel/frmLXQ6540.h"

#include "core/EventPump.h"

namespace corvane {

frmLXQ6540::frmLXQ6540(Program& program, PanelHooks hooks, QWidget* parent)
    : QMainWindow(parent), p_(program), hooks_(std::move(hooks)), surface_(this) {
  setObjectName(QStringLiteral("frmLXQ6540"));
  buildControls();
}

frmLXQ6540::~frmLXQ6540() = default;

void frmLXQ6540::setAddressBoxText(const QString& text) {
  if (!loaded_) Form_Load();
  surface_.setText(QStringLiteral("txtI2CADR"), text);
}

void frmLXQ6540::Form_Load() { loaded_ = true; }

void frmLXQ6540::Form_Activate() {}

void frmLXQ6540::Label13_DblClick() {}

void frmLXQ6540::txtI2CADR_KeyPress(int) {}

void frmLXQ6540::txtI2CADR_LostFocus() {}

void frmLXQ6540::mnuScript_Click() {}

void frmLXQ6540::Command4_Click() {}

void frmLXQ6540::Form_QueryUnload() {}

void frmLXQ6540::closeEvent(QCloseEvent* event) { QMainWindow::closeEvent(event); }

void frmLXQ6540::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }

bool frmLXQ6540::eventFilter(QObject* watched, QEvent* event) { return QMainWindow::eventFilter(watched, event); }

void frmLXQ6540::connectHandlers() {}

void frmLXQ6540::applyCommonLayout(bool) {}

void frmLXQ6540::applyLxq6549Layout(bool) {}

void frmLXQ6540::applyLxq6547Layout() {}

void frmLXQ6540::letEventsRun() {
  if (p_.env.pump) p_.env.pump->letEventsRun();
}

void frmLXQ6540::showRegisterHex(int) {}

}  // namespace corvane
