#pragma once
// The "Simulated Board" window: the simulated board's scene under the user's hand
// (ambient light, infrared, proximity target, noise, slow variation), the chip's live
// state (registers with their fields, interrupt line, conversion), plug and unplug,
// and faults on demand. A thin view: every change goes through sim::SimBoardControl.
#include <QTimer>
#include <QWidget>

#include "sim/SimBoardControl.h"
#include "ui/WidgetControlSurface.h"

namespace corvane {

// Texts the window changes while it runs; set in SimBoardDesign.cpp with the rest.
struct SimBoardTexts {
  static const QString Unplug, PlugIn, Plugged, Unplugged, LineHigh, LineLow, Converting, Idle;
};

class frmSimBoard : public QWidget {
  Q_OBJECT
 public:
  explicit frmSimBoard(sim::SimBoardControl& control, QWidget* parent = nullptr);

  WidgetControlSurface& ui() { return surface_; }

  // Scene
  void sldLux_Change(int position);
  void txtLux_Change(double lux);
  void sldIr_Change(int position);
  void txtIr_Change(double level);
  void sldProx_Change(int position);
  void txtProx_Change(double reflection);
  void chkNoise_Click();
  void chkVary_Click();
  // Board
  void cmdPlug_Click();
  // Faults
  void chkNoAnswer_Click();
  void chkWithhold_Click();
  void chkSlow_Click();
  void chkShort_Click();

  // Shows the controls as the board is set now: the scene, the faults, plugged or not.
  void showBoardSettings();
  // Shows the chip's registers, interrupt line and conversion as they are now; the
  // window's timer calls it while the window is shown.
  void refreshChip();
  void showBoardInTitle();

  static constexpr int kRefreshMs = 200;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildControls();  // SimBoardDesign.cpp
  void connectHandlers();
  void showPlugState();

  sim::SimBoardControl& control_;
  WidgetControlSurface surface_;
  QTimer refresh_;
};

}  // namespace corvane
