#pragma once
// The log viewer: logged runs (sample logs and samples CSV files, several at once, or
// the boards of one log) plotted against run time or UTC, zoomed and panned, with a
// read-out under the pointer, a histogram and a statistics table of the span shown and
// of each segment, "Follow" for a log still growing, and the view and the table taken
// away as PNG, SVG and CSV. A view over the log model (measure/LogModel, LogPlot).
#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/DialogService.h"
#include "core/TextFileWriter.h"
#include "measure/LogPlot.h"
#include "measure/SampleLogReader.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

class LogPlotView;

class frmLogViewer : public QMainWindow {
  Q_OBJECT
 public:
  // Follow reads what a log gained at most this often.
  static constexpr int kFollowMs = 250;

  explicit frmLogViewer(DialogService& dialogs, QWidget* parent = nullptr);
  ~frmLogViewer() override;

  // Adds the log at `path` to those shown. False with the reason (the file, the line and
  // why) in `error` when it cannot be read; nothing of it is shown then.
  bool openLog(const QString& path, QString* error);
  void closeLogs();
  bool hasLogs() const { return !logs_.empty(); }

  void mnuOpenLog_Click();  // replaces the logs shown
  void mnuAddLog_Click();   // adds one
  void mnuExportPng_Click();
  void mnuExportSvg_Click();
  void mnuExportCsv_Click();
  void cmdFit_Click();
  void cmdZoomIn_Click();
  void cmdZoomOut_Click();
  void chkRaw_Click();
  void chkUtc_Click();
  void chkFollow_Click();

  // Reads what the followed logs gained since the last look; true when rows came.
  bool followLogs();

  LogPlotView& plotView() { return *plot_; }
  const LogPlot& plot() const { return model_; }
  const std::vector<LogSpanFigures>& figures() const { return figures_; }
  // Brings the histogram and the table up to the view now (they follow it shortly after
  // each change otherwise).
  void refreshFigures();
  // Shows `view` (its axis and span; the value span is fitted).
  void showView(const LogView& view);

 private:
  struct OpenLog {
    QString path;
    std::unique_ptr<SampleLogReader> reader;
    qint64 offset = 0;  // bytes read so far
  };
  void buildControls();
  void showSeries();
  void showNotes();
  void viewChanged();
  QString askSavePath(const QString& title, const QString& name, const QString& filter, const QString& extension);
  void reportWrite(const TextWriteResult& result, const QString& what);
  bool readMore(OpenLog& log, qint64 limit);

  DialogService& dialogs_;
  std::vector<OpenLog> logs_;
  LogPlot model_;
  std::vector<LogSpanFigures> figures_;
  LogPlotView* plot_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* notes_ = nullptr;
  QTableWidget* table_ = nullptr;
  QCheckBox* raw_ = nullptr;
  QCheckBox* utc_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QTimer figuresTimer_;
  QTimer followTimer_;
};

}  // namespace corvane
