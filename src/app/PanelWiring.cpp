/*
 * Creates the sensor panel and the script form on demand and ties their menus and exits to the
 * start-up form. panel() builds the panel once and copies the two openers into its hooks at that
 * moment, so they must be set before anything touches or shows the panel.
 */
#include "app/PanelWiring.h"

#include "shell/frmStartup.h"

namespace corvane {

LivePanelHost::LivePanelHost(Program& program, frmStartup& startup) : p_(program), startup_(startup) {}

// The script form goes first because it was given the panel's ui(), and the panel itself dies only
// after this body. Clearing CurrentForm keeps the link from pointing at a destroyed form.
LivePanelHost::~LivePanelHost() {
  delete script_.data();
  if (panel_ && p_.link.CurrentForm == &panel_->ui()) p_.link.CurrentForm = nullptr;
}

frmLXQ6540& LivePanelHost::panel() {
  if (!panel_) {
    PanelHooks hooks;
    hooks.unloadAbout = [this] { startup_.unloadAbout(); };
    hooks.unloadScript = [this] { unloadScript(); };
    // Unloading the start-up form shuts the link down and ends the program; a script
    // pass still running is ended first.
    hooks.unloadStartup = [this] {
      unloadScript();
      startup_.close();
    };
    hooks.showScript = [this] { showScript(); };
    hooks.showSimBoard = openSimBoard_;
    hooks.openSampleLog = openSampleLog_;
    hooks.showAbout = [this] { startup_.mnuAbout_Click(); };
    hooks.showScriptFormat = [this] { startup_.mnuScriptFormat_Click(); };
    panel_ = std::make_unique<frmLXQ6540>(p_, std::move(hooks));
  }
  return *panel_;
}

void LivePanelHost::showScript() {
  if (!script_) {
    script_ = new frmScriptOps(p_, &panel().ui());
    script_->setAttribute(Qt::WA_DeleteOnClose);
    script_->setHelpActions({[this] { startup_.mnuAbout_Click(); }, [this] { startup_.mnuScriptFormat_Click(); }});
    script_->Form_Load();
  }
  script_->show();
  script_->raise();
  script_->activateWindow();
}

void LivePanelHost::unloadScript() {
  if (script_) script_->requestUnload();
}

void LivePanelHost::touchAddressBox(const QString& text) { panel().setAddressBoxText(text); }

void LivePanelHost::showPanel() { panel().show(); }

void LivePanelHost::exitProgram() {
  if (panel_) {
    panel_->Command4_Click();
    return;
  }
  unloadScript();
  startup_.close();
}

}  // namespace corvane
