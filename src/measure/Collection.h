#pragma once
// The real-time collection: a paced loop that takes one sample per pass, converts it,
// keeps the statistics, scrolls it through the chart and shows it, letting events run
// at fixed points so the engineer can change modes, write registers, rescale or stop
// while it runs. The panel drives it through CollectionForm, the way the link paints
// CurrentForm; everything else is here, without widgets.
#include <QString>

#include "core/ControlSurface.h"
#include "core/Program.h"

namespace corvane {

// What the collection asks of the panel that shows it.
class CollectionForm {
 public:
  virtual ~CollectionForm() = default;
  virtual ControlSurface& controls() = 0;  // texts, visibility and ticks by control name
  virtual void setEnabled(const QString& control, bool enabled) = 0;
  virtual void chooseOperation(int index) = 0;  // OptMeasure(index) selected and its handler run
  virtual void writeRegisterButton(int row) = 0;  // cmdWrtReg_Click
  virtual void readRegisterButton(int row) = 0;   // cmdRDReg_Click
  virtual void readInterruptLimits() = 0;         // cmdReadILimits_Click
  virtual void sampleInterruptPin() = 0;          // cmdSampleInterrupt_Click
  virtual void measureProxIr() = 0;               // cmdProx_IR_Click
  virtual void rescale() = 0;                     // cmdScale_Click
  virtual void restoreScreen() = 0;               // RestoreScreen(Picture1)
  virtual void scrollTrace() = 0;                 // ScrollTrace(Picture1)
  virtual void drawLabels() = 0;                  // DrawGridLabels2(Picture2, Picture1)
  virtual void startCollection() = 0;             // cmdCollectData_Click, as the button runs it
};

// "Start" (cmdCollectData_Click): the start steps, the passes while CollectRunning,
// the end steps. Returns when the loop has ended.
void RunCollection(Program& p, CollectionForm& form);

// A lost board back during a collection: the collection's settings (the register rows
// the start writes) written again, the next sample marked `resumed`, the loop running.
void ResumeCollection(Program& p);

// One pass's pacing wait (signed 32-bit millisecond times): sleeps until 3 ms before the
// deadline, ends once the clock is no more than 4 ms before it. False when a stop
// request (runs without windows) ended it early.
bool PaceUntil(Program& p, std::int32_t deadline);

// Record_AD_Peak_Measurements: largest, smallest and every-26th raw reading.
void Record_AD_Peak_Measurements(Program& p, ControlSurface& form);

// "Stop", "Clear" and the interval box's Enter / focus loss.
void StopCollection(Program& p, ControlSurface& form);
void ClearHistory(Program& p, ControlSurface& form);
void CopyIntervalToSamplingDelay(ControlSurface& form);

// "Automatic Re-Scale": the scale from the collected samples, then a new run.
void AutoRescale(Program& p, CollectionForm& form);

}  // namespace corvane
