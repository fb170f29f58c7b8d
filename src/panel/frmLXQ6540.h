#pragma once
// The sensor panel, serving all four chip types. Its handlers are split by concern
// over several source files of this one class:
//   frmLXQ6540.cpp      construction, load, layouts, View menu, address box, Script menu, closing
//   PanelDesign.cpp     the declarative table of controls, captions, design texts, tooltips
//   PanelRegisters.cpp  register table
//   PanelOptions.cpp    operation, range, resolution, IR scheme, "Test Comm"
//   PanelProxOptions.cpp IR drive, board LED, Prox External options
//   PanelInterrupts.cpp interrupt thresholds and sampling
//   PanelMeasure.cpp    single readings: "Read ADC ", proximity-IR measurement
//   PanelCollect.cpp    real-time collection: Start, Stop, Clear, interval box, Automatic Re-Scale
//   PanelRecord.cpp     recording: Browse, Write to Disk
//   PanelExport.cpp     the "Data" menu: samples as CSV, the chart as pictures, the timing report
//   PanelGraph.cpp      graph scale and the strip chart's pictures
#include <QMainWindow>
#include <functional>
#include <memory>

#include "core/Program.h"
#include "measure/SampleLog.h"
#include "ui/PanelScale.h"
#include "ui/WidgetControlSurface.h"

class QAction;

namespace corvane {

// What the panel asks of the rest of the program when it closes or opens other forms.
struct PanelHooks {
  std::function<void()> unloadAbout;    // "Exit": About form first,
  std::function<void()> unloadScript;   // then the script form,
  std::function<void()> unloadStartup;  // then the start-up form (shuts the link down, ends the program)
  std::function<void()> showScript;     // Script menu: show the script form, modeless
  std::function<void()> showSimBoard;   // "Simulated Board…" menu, present only when set
  std::function<void()> openSampleLog;  // "Data" > "Open Sample Log…": the log viewer, present only when set
  std::function<void()> showAbout;          // Help menu: "About…"
  std::function<void()> showScriptFormat;   // Help menu: "Script File Format…" (F1)
};

class frmLXQ6540 : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmLXQ6540(Program& program, PanelHooks hooks = {}, QWidget* parent = nullptr);
  ~frmLXQ6540() override;

  WidgetControlSurface& ui() { return surface_; }
  // Sizes the window to show the whole panel where `available` (a screen's available
  // area, `frame` the window manager's frame) has room, and as much as it has otherwise:
  // the rest scrolls. The first show does this for the panel's screen.
  void fitToScreen(const QRect& available, const QMargins& frame = {});
  Program& program() { return p_; }
  bool isLoaded() const { return loaded_; }

  // The start-up form's first touch: puts text into the address box, running the
  // load first if the panel has not loaded yet.
  void setAddressBoxText(const QString& text);

  // ---- start-up, layouts, address, closing
  void Form_Load();
  void Form_Activate();  // also on focus: CurrentForm := panel, let events run
  void Label13_DblClick();
  void txtI2CADR_KeyPress(int keyCode);
  void txtI2CADR_LostFocus();
  void mnuScript_Click();
  void mnuSimBoard_Click();
  void mnuAbout_Click();
  void mnuScriptFormat_Click();
  void Command4_Click();
  void Form_QueryUnload();

  // ---- register table
  void cmdWrtReg_Click(int i);
  void cmdRDReg_Click(int i);
  void cmdReadAllRegs_Click();
  void txtRegHex_KeyPress(int i, int keyCode);
  void txtRegHex_LostFocus(int i);

  // ---- operation, range, resolution, IR scheme, Test Comm
  void OptMeasure_Click(int i);
  void OptITime_Click(int i);
  void OptGain_Click(int i);
  void OptIRMode_Click(int i);
  void OptMode_Click();

  // ---- IR drive, board LED, Prox External options
  void OptMFreq_Click(int index);
  void OptPSrc_Click(int index);
  void OptProxE_Click();
  void ChKLed_Click();

  // ---- interrupt thresholds and sampling
  void cmdReadILimits_Click();
  void cmdWrtILimits_Click();
  void optINTP_Click(int index);
  void cmdSampleIIIntr_Click();
  void cmdSampleInterrupt_Click();
  void Sample_PortB();

  // ---- single readings
  void cmdRead_ADC_Click();
  void cmdProx_IR_Click();
  void cmdProx_IR_GotFocus();

  // ---- real-time collection
  void cmdCollectData_Click();  // returns when the loop has ended
  void cmdStopData_Click();
  void cmdClearHist_Click();
  void txtInterval_KeyPress(int keyCode);
  void txtInterval_LostFocus();
  void cmdAutoScale_Click();
  bool isCollecting() const { return collectDepth_ > 0; }

  // ---- recording
  void cmdBrowse_Click();
  void cmdStartRec_Click(int index);

  // ---- "Data" menu
  void mnuSaveChartPng_Click();
  void mnuExportSamplesCsv_Click();
  void mnuTimingReport_Click();
  void mnuOpenSampleLog_Click();
  // "Log Every Sample…": ticked, asks for a file and logs every sample of every
  // collection to it; unticked, closes it.
  void mnuLogEverySample_Click(bool checked);
  // The sample log of "Log Every Sample…", opened on `path` without a dialog (the
  // item ticked); false when it cannot be opened (the reason shown). Closing reports a
  // failure or dropped rows not yet reported; the item is unticked. True when the log
  // closed whole: nothing dropped, no failure, not given up (or there was no log); a log
  // closed earlier on a failure still answers false until another is opened.
  bool openSampleLog(const QString& path, SampleLog::Options options = {});
  bool closeSampleLog();
  SampleLog* sampleLog() const { return sampleLog_.get(); }

  // ---- graph: the pictures show the chart's images (measure/StripChart.h)
  void cmdScale_Click();
  void DrawGrid();
  void DrawGridLabels2();
  void SaveScreen();
  void RestoreScreen();
  void ScrollTrace();
  // On screen the trace's scroll steps are drawn once a frame, just before it, with the
  // pixels the steps one by one would leave, and the readout boxes keep their faces
  // (ui/Readout.h). True draws every change in full as it comes instead: each step at
  // once, each box's face by the style at every repaint (the way to hold the two
  // against each other).
  void setDrawnInFull(bool inFull);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The chip's caption, then the board's path where several boards are about.
  void showBoardInTitle();
  void buildControls();        // PanelDesign.cpp
  void connectHandlers();      // frmLXQ6540.cpp
  void applyCommonLayout(bool compact);
  void applyLxq6549Layout(bool compact);
  void applyLxq6547Layout();
  void letEventsRun();
  void applyAddressBox();         // upper-case, range-check and store the address pair
  void installEntryFilters();     // Enter and focus loss of the boxes, double-click of Label13
  void showRegisterHex(int row);  // txtRegHex_row := two-digit hex of RegWriteShadow(row)

  // option and interrupt helpers
  void writeControlThenOperation();  // row 1, then row 0, through the register table
  void rawAxisFromTopBox();          // GraphMax := txtScale2 + 1; RawAxisLabels in tenths of it
  void paintCommTest(const QColor& back, const QColor& fore, const QString& caption);

  // graph helpers (PanelGraph.cpp)
  void buildChartPictures();  // the chart's images and the views that show them
  void prepareChartImages();  // the chart's images at the pictures' sizes and the screen's pixels
  void followPixelRatio();    // on a screen of other pixels, the chart drawn again at those
  void buildDataMenu();       // PanelExport.cpp
  void buildViewMenu();
  void sampleLogStopped();  // the log's failure, outside the pass
  void reportSampleLog();                         // at a collection's end: what is not yet said
  void tellSampleLog(const SampleLog& log);       // its failure and new dropped rows, once
  void repaintGraph();
  void repaintLabels();

  Program& p_;
  PanelHooks hooks_;
  WidgetControlSurface surface_;
  PanelScale scale_;  // set by buildControls from the panel's font
  bool loaded_ = false;
  bool fitted_ = false;  // sized to its screen at the first show
  bool closing_ = false;
  // Runs of the collection on the stack (a rescale nests one); a close or "Exit" asked
  // for meanwhile waits until the outermost run has returned.
  int collectDepth_ = 0;
  bool closeAfterCollection_ = false;
  bool exitAfterCollection_ = false;
  std::unique_ptr<SampleLog> sampleLog_;
  QAction* logAction_ = nullptr;
  QString logMessage_;               // a failure to show once the collection has ended
  std::int64_t droppedReported_ = 0;
  bool logLost_ = false;  // the log opened last lost rows
  QWidget* graphView_ = nullptr;
  QWidget* labelView_ = nullptr;
  // The trace's steps between two frames: the first asks for the frame, the rest are
  // drawn (or, drawn each at once, gathered here) and marked just before it, so the
  // chart is marked once a frame.
  void markTraceChanged(const QRect& area);
  void markHeldTrace();
  void drawWaitingTrace();      // the steps waiting drawn now, their pixels marked
  QRect panelArea(const QRect& devicePixels) const;
  bool traceAsked_ = false;
  bool traceEachStep_ = false;
  QRect traceHeld_;
};

}  // namespace corvane
