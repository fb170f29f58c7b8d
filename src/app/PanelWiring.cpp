#include "app/PanelWiring.h"

#include "shell/frmStartup.h"

namespace corvane {

LivePanelHost::LivePanelHost(Program& program, frmStartup& startup) : p_(program), startup_(startup) {}

LivePanelHost::~LivePanelHost() {
  if (panel_ && p_.link.CurrentForm == &panel_->ui()) p_.link.CurrentForm = nullptr;
}

frmLXQ6540& LivePanelHost::panel() {
  if (!panel_) {
    PanelHooks hooks;
    hooks.unloadAbout = [this] { startup_.unloadAbout(); };
    hooks.unloadScript = [] {};
    // Unloading the start-up form shuts the link down and ends the program.
    hooks.unloadStartup = [this] { startup_.close(); };
    hooks.showScript = [] {};
    hooks.showSimBoard = openSimBoard_;
    panel_ = std::make_unique<frmLXQ6540>(p_, std::move(hooks));
  }
  return *panel_;
}

void LivePanelHost::touchAddressBox(const QString& text) { panel().setAddressBoxText(text); }

void LivePanelHost::showPanel() { panel().show(); }

}  // namespace corvane
