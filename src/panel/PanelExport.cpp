// The "Data" menu: the chart saved as pictures.
#include <QMenuBar>

#include "core/DialogService.h"
#include "measure/ChartPicture.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::buildDataMenu() {
  auto* data = new QMenu(QStringLiteral("Data"), menuBar());
  data->setObjectName(QStringLiteral("mnuData"));
  auto* png = data->addAction(QStringLiteral("Save Chart as PNG…"));
  png->setObjectName(QStringLiteral("mnuSaveChartPng"));
  connect(png, &QAction::triggered, this, &frmLXQ6540::mnuSaveChartPng_Click);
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

void frmLXQ6540::mnuSaveChartPng_Click() {
  if (!p_.env.dialogs) return;
  FileDialogRequest request;
  request.title = QStringLiteral("Save Chart as PNG");
  request.fileName = QStringLiteral("chart.png");
  request.filter = QStringLiteral("PNG Images (*.png)|*.png");
  request.defaultExtension = QStringLiteral("*.png");
  const QString path = p_.env.dialogs->openFile(request);
  if (path.isEmpty()) return;
  QWidget* labels = surface_.widget(QStringLiteral("Picture2"));
  QWidget* graph = surface_.widget(QStringLiteral("Picture1"));
  const QColor background = labels ? labels->palette().color(labels->backgroundRole()) : QColor(240, 240, 240);
  const QString error = SaveChartPictures(p_.graph, graph ? graph->pos() : QPoint(52, 20), background, path);
  if (!error.isEmpty()) p_.env.dialogs->message(error);
}

}  // namespace corvane
