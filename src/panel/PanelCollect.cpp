// The real-time collection's handlers. The loop itself is measure/Collection; the
// panel gives it its controls and handlers through CollectionForm.
#include <QAbstractButton>
#include <QMetaObject>

#include "measure/Collection.h"
#include "measure/SampleLog.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

namespace {

class PanelCollection : public CollectionForm {
 public:
  explicit PanelCollection(frmLXQ6540& panel) : panel_(panel) {}
  ControlSurface& controls() override { return panel_.ui(); }
  void setEnabled(const QString& control, bool enabled) override {
    QWidget* w = panel_.ui().widget(control);
    if (!w) return;
    if (control == QLatin1String("cmdCollectData")) {
      keepFocusWithStartAndStop(w, enabled);
      return;
    }
    w->setEnabled(enabled);
  }
  void chooseOperation(int index) override {
    panel_.ui().setChecked(arrayName(QStringLiteral("OptMeasure"), index), true);
    panel_.OptMeasure_Click(index);
  }
  void writeRegisterButton(int row) override { panel_.cmdWrtReg_Click(row); }
  void readRegisterButton(int row) override { panel_.cmdRDReg_Click(row); }
  void readInterruptLimits() override { panel_.cmdReadILimits_Click(); }
  void sampleInterruptPin() override { panel_.cmdSampleInterrupt_Click(); }
  void measureProxIr() override { panel_.cmdProx_IR_Click(); }
  void rescale() override { panel_.cmdScale_Click(); }
  void restoreScreen() override { panel_.RestoreScreen(); }
  void scrollTrace() override { panel_.ScrollTrace(); }
  void drawLabels() override { panel_.DrawGridLabels2(); }
  void startCollection() override { panel_.cmdCollectData_Click(); }

  // "Start" disabled by its own click hands the focus to "Stop" (a disabled button would
  // pass it down the Tab chain, into the scale boxes); at the end of the run "Stop" hands
  // it back. Focus the user has taken elsewhere stays where it is.
  void keepFocusWithStartAndStop(QWidget* start, bool enabled) {
    QWidget* stop = panel_.ui().widget(QStringLiteral("cmdStopData"));
    if (!enabled) {
      const bool hadFocus = start->hasFocus();
      if (hadFocus && stop) stop->setVisible(true);  // shown by the start steps right after
      start->setEnabled(false);
      if (hadFocus && stop) stop->setFocus(Qt::OtherFocusReason);
    } else {
      start->setEnabled(true);
      if (stop && stop->hasFocus()) start->setFocus(Qt::OtherFocusReason);
    }
  }

 private:
  frmLXQ6540& panel_;
};

}  // namespace

void frmLXQ6540::cmdCollectData_Click() {
  ++collectDepth_;
  PanelCollection form(*this);
  RunCollection(p_, form);
  --collectDepth_;
  if (collectDepth_ > 0) return;
  reportSampleLog();
  // A close or "Exit" asked for while the loop ran is carried out now that it has returned.
  if (exitAfterCollection_) {
    exitAfterCollection_ = closeAfterCollection_ = false;
    QMetaObject::invokeMethod(this, &frmLXQ6540::Command4_Click, Qt::QueuedConnection);
  } else if (closeAfterCollection_) {
    closeAfterCollection_ = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void frmLXQ6540::cmdStopData_Click() { StopCollection(p_, surface_); }

void frmLXQ6540::cmdClearHist_Click() { ClearHistory(p_, surface_); }

void frmLXQ6540::txtInterval_KeyPress(int keyCode) {
  if (keyCode == 13) CopyIntervalToSamplingDelay(surface_);
}

void frmLXQ6540::txtInterval_LostFocus() { CopyIntervalToSamplingDelay(surface_); }

void frmLXQ6540::cmdAutoScale_Click() {
  PanelCollection form(*this);
  AutoRescale(p_, form);
}

}  // namespace corvane
