#pragma once
// The real sensor panel behind the start-up form's panel seam: created by the first
// touch of its address box, with its exit wired to the other forms.
#include <QPointer>
#include <functional>
#include <memory>

#include "core/Program.h"
#include "panel/frmLXQ6540.h"
#include "script/form/frmScriptOps.h"
#include "shell/PanelHost.h"

namespace corvane {

class frmStartup;

class LivePanelHost : public PanelHost {
 public:
  LivePanelHost(Program& program, frmStartup& startup);
  ~LivePanelHost() override;

  void touchAddressBox(const QString& text) override;
  void showPanel() override;
  // What the panel's "Exit" does; before the panel exists, the start-up form unloads.
  void exitProgram();
  // Running on the simulated board: the panel's "Simulated Board…" menu item calls `open`.
  void setSimBoardOpener(std::function<void()> open) { openSimBoard_ = std::move(open); }
  // The panel's "Data" > "Open Sample Log…" calls `open`.
  void setSampleLogOpener(std::function<void()> open) { openSampleLog_ = std::move(open); }

 private:
  frmLXQ6540& panel();
  void showScript();    // Script menu: the script form, loaded on first use, modeless
  void unloadScript();  // ends a running pass first; the form goes once it has returned

  Program& p_;
  frmStartup& startup_;
  std::unique_ptr<frmLXQ6540> panel_;
  QPointer<frmScriptOps> script_;  // deletes itself when it unloads
  std::function<void()> openSimBoard_;
  std::function<void()> openSampleLog_;
};

}  // namespace corvane
