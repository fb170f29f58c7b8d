// The "Data" menu: the samples as CSV, the chart saved as pictures, the timing report,
// the sample log.
#include <QMenuBar>
#include <algorithm>
#include <QMetaObject>

#include "core/DialogService.h"
#include "measure/ChartPicture.h"
#include "measure/SampleLog.h"
#include "measure/SampleTiming.h"
#include "panel/TimingReport.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::buildDataMenu() {
  auto* data = new QMenu(QStringLiteral("&Data"), menuBar());
  data->setObjectName(QStringLiteral("mnuData"));
  auto* csv = data->addAction(QStringLiteral("Export Samples as &CSV…"));
  // Spelt out: a desktop may leave its standard Save and Save As keys empty.
  csv->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  csv->setObjectName(QStringLiteral("mnuExportSamplesCsv"));
  connect(csv, &QAction::triggered, this, &frmLXQ6540::mnuExportSamplesCsv_Click);
  auto* png = data->addAction(QStringLiteral("Save Chart as &PNG…"));
  png->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  png->setObjectName(QStringLiteral("mnuSaveChartPng"));
  connect(png, &QAction::triggered, this, &frmLXQ6540::mnuSaveChartPng_Click);
  auto* report = data->addAction(QStringLiteral("&Timing Report…"));
  report->setObjectName(QStringLiteral("mnuTimingReport"));
  connect(report, &QAction::triggered, this, &frmLXQ6540::mnuTimingReport_Click);
  data->addSeparator();
  logAction_ = data->addAction(QStringLiteral("&Log Every Sample…"));
  logAction_->setObjectName(QStringLiteral("mnuLogEverySample"));
  logAction_->setCheckable(true);
  connect(logAction_, &QAction::triggered, this, &frmLXQ6540::mnuLogEverySample_Click);
  if (hooks_.openSampleLog) {
    auto* open = data->addAction(QStringLiteral("&Open Sample Log…"));
    open->setObjectName(QStringLiteral("mnuOpenSampleLog"));
    connect(open, &QAction::triggered, this, &frmLXQ6540::mnuOpenSampleLog_Click);
  }
  // Beside "Script".
  const QList<QAction*> items = menuBar()->actions();
  QAction* before = nullptr;
  for (int k = 0; k + 1 < items.size(); ++k)
    if (items[k]->objectName() == QLatin1String("mnuScript")) before = items[k + 1];
  if (before)
    menuBar()->insertMenu(before, data);
  else
    menuBar()->addMenu(data);
}

namespace {

// The path a "Data" item writes to, asked through the dialog service's save dialog (it
// asks before replacing a file, not before adding to one); empty when cancelled.
QString AskExportPath(DialogService* dialogs, const QString& title, const QString& name, const QString& filter,
                      const QString& extension, bool appends = false) {
  // Without a dialog service the result looks like a cancel, so callers that got past their
  // isEmpty() check can use the service without testing it again.
  if (!dialogs) return {};
  return dialogs->saveFile(FileDialogRequest{title, name, filter, extension, appends});
}

}  // namespace

void frmLXQ6540::mnuSaveChartPng_Click() {
  const QString path = AskExportPath(p_.env.dialogs, QStringLiteral("Save Chart as PNG"), QStringLiteral("chart.png"),
                                     QStringLiteral("PNG Images (*.png)|*.png"), QStringLiteral("*.png"));
  if (path.isEmpty()) return;
  QWidget* labels = surface_.widget(QStringLiteral("Picture2"));
  QWidget* graph = surface_.widget(QStringLiteral("Picture1"));
  const QColor background = labels ? labels->palette().color(labels->backgroundRole()) : QColor(240, 240, 240);
  drawWaitingTrace();  // the chart as the steps taken so far left it, not as the last frame showed it
  const QString error = SaveChartPictures(p_.graph, graph ? graph->pos() : QPoint(52, 20), background, path);
  // Said either way: the panel's status line is hidden in the compact view.
  p_.env.dialogs->message(error.isEmpty() ? QStringLiteral("Chart saved to %1 and %2").arg(path, DoubleSizePath(path))
                                          : error);
}

void frmLXQ6540::mnuExportSamplesCsv_Click() {
  const int kept = KeptSamples(p_.measure.timing);
  // Tested before the save dialog, so nobody picks a file for nothing. The dialog service is still
  // unchecked here, hence the null test.
  if (kept == 0) {
    if (p_.env.dialogs) p_.env.dialogs->message(QStringLiteral("There are no samples to export: collect first."));
    return;
  }
  const QString path = AskExportPath(p_.env.dialogs, QStringLiteral("Export Samples as CSV"),
                                     QStringLiteral("samples.csv"), QStringLiteral("CSV Files (*.csv)|*.csv"),
                                     QStringLiteral("*.csv"));
  if (path.isEmpty()) return;
  const TextWriteResult result = WriteSamplesCsv(path, p_.measure);
  // A history that kept the first 1010 and the latest of more samples says so.
  const QString what = p_.measure.timing.SamplesTaken > kept ? KeptSamplesText(p_.measure.timing)
                                                             : QStringLiteral("%1 samples").arg(kept);
  p_.env.dialogs->message(result.ok ? QStringLiteral("%1 exported to %2").arg(what, path) : result.error);
}

void frmLXQ6540::mnuLogEverySample_Click(bool checked) {
  if (!checked) {
    closeSampleLog();
    return;
  }
  // Qt has already ticked the item when this runs; clearing it keeps a cancelled dialog or a
  // failed open from leaving it ticked.
  if (logAction_) logAction_->setChecked(false);  // ticked once the log is open
  const QString path = AskExportPath(p_.env.dialogs, QStringLiteral("Log Every Sample"), QStringLiteral("samples-log.csv"),
                                     QStringLiteral("CSV Files (*.csv)|*.csv"), QStringLiteral("*.csv"), /*appends=*/true);
  if (path.isEmpty()) return;
  openSampleLog(path);
}

bool frmLXQ6540::openSampleLog(const QString& path, SampleLog::Options options) {
  closeSampleLog();
  QString error;
  if (!options.stopRequest) options.stopRequest = p_.env.stopRequest;
  sampleLog_ = SampleLog::open(path, &error, options);
  if (!sampleLog_) {
    if (p_.env.dialogs) p_.env.dialogs->message(QStringLiteral("Cannot log every sample: ") + error);
    return false;
  }
  if (!sampleLog_->layoutNote().isEmpty() && p_.env.dialogs) p_.env.dialogs->message(sampleLog_->layoutNote());
  droppedReported_ = 0;
  logLost_ = false;
  logMessage_.clear();
  // Found inside a pass: handled once the pass's step is done, the collection going on.
  sampleLog_->stopped = [this](const QString& message) {
    logMessage_ = message;
    QMetaObject::invokeMethod(this, &frmLXQ6540::sampleLogStopped, Qt::QueuedConnection);
  };
  p_.measure.SampleSinks.push_back(sampleLog_.get());
  if (logAction_) logAction_->setChecked(true);
  surface_.setText(QStringLiteral("Label18"), QStringLiteral("Logging every sample to %1").arg(path));
  return true;
}

bool frmLXQ6540::closeSampleLog() {
  if (logAction_) logAction_->setChecked(false);
  if (!sampleLog_) return !logLost_;
  auto& sinks = p_.measure.SampleSinks;
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sampleLog_.get()), sinks.end());
  const QString failure = sampleLog_->close();
  if (!failure.isEmpty()) logMessage_ = failure;
  const std::unique_ptr<SampleLog> closed = std::move(sampleLog_);
  tellSampleLog(*closed);
  logLost_ = logLost_ || closed->isStopped() || closed->rowsDropped() > 0;
  return !logLost_;
}

void frmLXQ6540::sampleLogStopped() {
  if (!sampleLog_ || !sampleLog_->isStopped()) return;  // closed (and reported) meanwhile
  auto& sinks = p_.measure.SampleSinks;
  // Only the sink goes now; the log object stays until the collection has ended, when
  // reportSampleLog closes it.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sampleLog_.get()), sinks.end());
  if (logAction_) logAction_->setChecked(false);
  if (collectDepth_ > 0) {
    // The collection goes on: the status line says it now, a message once it ends.
    surface_.setText(QStringLiteral("Label18"), logMessage_);
    return;
  }
  closeSampleLog();
}

// Does nothing while a collection is still running. A log that is still working stays open and
// only has its new losses reported.
void frmLXQ6540::reportSampleLog() {
  if (!sampleLog_ || collectDepth_ > 0) return;
  if (sampleLog_->isStopped())
    closeSampleLog();  // stopped: closed, and said once
  else
    tellSampleLog(*sampleLog_);
}

// Shows the pending message together with the rows lost since the last report, or nothing if there
// is neither. With 5 rows already reported and 12 dropped in total, it speaks of 7 and stores 12.
void frmLXQ6540::tellSampleLog(const SampleLog& log) {
  QString text = logMessage_;
  logMessage_.clear();
  const std::int64_t dropped = log.rowsDropped();
  if (dropped > droppedReported_) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QStringLiteral("The sample log %1 dropped %2 of %3 rows: the disk did not keep up.")
                .arg(log.path())
                .arg(dropped - droppedReported_)
                .arg(log.rowsTaken());
    droppedReported_ = dropped;
  }
  if (!text.isEmpty() && p_.env.dialogs) p_.env.dialogs->message(text);
}

// A modeless window, kept and refreshed when asked for again.
void frmLXQ6540::mnuTimingReport_Click() {
  // No member holds the window: an earlier one is looked up among the direct children by type and
  // object name.
  auto* report = findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"), Qt::FindDirectChildrenOnly);
  if (!report) report = new frmTimingReport(p_.measure, this);
  report->refresh();
  report->show();
  report->raise();
}

}  // namespace corvane
