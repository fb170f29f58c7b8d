// The "Data" menu: the samples as CSV, the chart saved as pictures, the timing report.
#include <QMenuBar>

#include "core/DialogService.h"
#include "measure/ChartPicture.h"
#include "measure/SampleTiming.h"
#include "panel/TimingReport.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::buildDataMenu() {
  auto* data = new QMenu(QStringLiteral("&Data"), menuBar());
  data->setObjectName(QStringLiteral("mnuData"));
  auto* csv = data->addAction(QStringLiteral("Export Samples as &CSV…"));
  csv->setShortcut(QKeySequence::Save);
  csv->setObjectName(QStringLiteral("mnuExportSamplesCsv"));
  connect(csv, &QAction::triggered, this, &frmLXQ6540::mnuExportSamplesCsv_Click);
  auto* png = data->addAction(QStringLiteral("Save Chart as &PNG…"));
  png->setShortcut(QKeySequence::SaveAs);
  png->setObjectName(QStringLiteral("mnuSaveChartPng"));
  connect(png, &QAction::triggered, this, &frmLXQ6540::mnuSaveChartPng_Click);
  auto* report = data->addAction(QStringLiteral("&Timing Report…"));
  report->setObjectName(QStringLiteral("mnuTimingReport"));
  connect(report, &QAction::triggered, this, &frmLXQ6540::mnuTimingReport_Click);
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
// asks before replacing a file); empty when cancelled.
QString AskExportPath(DialogService* dialogs, const QString& title, const QString& name, const QString& filter,
                      const QString& extension) {
  if (!dialogs) return {};
  return dialogs->saveFile(FileDialogRequest{title, name, filter, extension});
}

}  // namespace

void frmLXQ6540::mnuSaveChartPng_Click() {
  const QString path = AskExportPath(p_.env.dialogs, QStringLiteral("Save Chart as PNG"), QStringLiteral("chart.png"),
                                     QStringLiteral("PNG Images (*.png)|*.png"), QStringLiteral("*.png"));
  if (path.isEmpty()) return;
  QWidget* labels = surface_.widget(QStringLiteral("Picture2"));
  QWidget* graph = surface_.widget(QStringLiteral("Picture1"));
  const QColor background = labels ? labels->palette().color(labels->backgroundRole()) : QColor(240, 240, 240);
  const QString error = SaveChartPictures(p_.graph, graph ? graph->pos() : QPoint(52, 20), background, path);
  // Said either way: the panel's status line is hidden in the compact view.
  p_.env.dialogs->message(error.isEmpty() ? QStringLiteral("Chart saved to %1 and %2").arg(path, DoubleSizePath(path))
                                          : error);
}

void frmLXQ6540::mnuExportSamplesCsv_Click() {
  const int kept = KeptSamples(p_.measure.timing);
  if (kept == 0) {
    if (p_.env.dialogs) p_.env.dialogs->message(QStringLiteral("There are no samples to export: collect first."));
    return;
  }
  const QString path = AskExportPath(p_.env.dialogs, QStringLiteral("Export Samples as CSV"),
                                     QStringLiteral("samples.csv"), QStringLiteral("CSV Files (*.csv)|*.csv"),
                                     QStringLiteral("*.csv"));
  if (path.isEmpty()) return;
  const TextWriteResult result = WriteSamplesCsv(path, p_.measure);
  p_.env.dialogs->message(result.ok ? QStringLiteral("%1 samples exported to %2").arg(kept).arg(path) : result.error);
}

// A modeless window, kept and refreshed when asked for again.
void frmLXQ6540::mnuTimingReport_Click() {
  auto* report = findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"), Qt::FindDirectChildrenOnly);
  if (!report) report = new frmTimingReport(p_.measure.timing, this);
  report->refresh();
  report->show();
  report->raise();
}

}  // namespace corvane
