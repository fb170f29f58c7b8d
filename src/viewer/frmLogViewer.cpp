/*
 * Reads sample logs into a plot and a statistics table, and can keep reading while the logs grow.
 * openLog and followLogs feed file bytes through readMore to each log's reader; showSeries then
 * passes pointers to the readers' series to model_, which the plot, the table and the exports
 * share. A changed view restarts a short timer, and refreshFigures recounts when it runs out or
 * when called directly. logs_ owns the readers, so showSeries has to run after logs_ is emptied or
 * gains a series.
 */
#include "viewer/frmLogViewer.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "measure/LogReport.h"
#include "ui/ScreenFit.h"
#include "viewer/LogPlotView.h"

namespace corvane {

namespace {

// The histogram and the table follow the view once it has been still this long: a
// span of hours takes longer to count than a repaint may.
constexpr int kFiguresAfterMs = 120;
// What one look at a followed log reads at most; the rest waits for the next look.
constexpr qint64 kFollowPiece = 16 << 20;
constexpr qint64 kReadPiece = 1 << 20;

const QString kTitle = QStringLiteral("Sample Log Viewer");
const QString kLogFilter = QStringLiteral("Sample Logs (*.csv)|*.csv|All Files (*)|*");

}  // namespace

frmLogViewer::frmLogViewer(DialogService& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmLogViewer"));
  setWindowTitle(kTitle);
  buildControls();
  figuresTimer_.setSingleShot(true);
  figuresTimer_.setInterval(kFiguresAfterMs);
  connect(&figuresTimer_, &QTimer::timeout, this, &frmLogViewer::refreshFigures);
  followTimer_.setInterval(kFollowMs);
  connect(&followTimer_, &QTimer::timeout, this, [this] { followLogs(); });
}

frmLogViewer::~frmLogViewer() = default;

void frmLogViewer::buildControls() {
  auto* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  const auto item = [this](QMenu* menu, const char* name, const QString& text, void (frmLogViewer::*handler)(),
                           const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  item(file, "mnuOpenLog", QStringLiteral("&Open Sample Log…"), &frmLogViewer::mnuOpenLog_Click,
       QKeySequence(Qt::CTRL | Qt::Key_O));  // spelt out: a desktop may leave its standard keys empty
  item(file, "mnuAddLog", QStringLiteral("&Add Sample Log…"), &frmLogViewer::mnuAddLog_Click);
  file->addSeparator();
  item(file, "mnuExportPng", QStringLiteral("Export View as &PNG…"), &frmLogViewer::mnuExportPng_Click,
       QKeySequence(Qt::CTRL | Qt::Key_S));
  item(file, "mnuExportSvg", QStringLiteral("Export View as &SVG…"), &frmLogViewer::mnuExportSvg_Click);
  item(file, "mnuExportCsv", QStringLiteral("Export S&tatistics as CSV…"), &frmLogViewer::mnuExportCsv_Click);
  file->addSeparator();
  QAction* close = file->addAction(QStringLiteral("&Close"));
  close->setObjectName(QStringLiteral("mnuClose"));
  close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(close, &QAction::triggered, this, &QWidget::close);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  auto* controls = new QHBoxLayout;
  const auto button = [&](const char* name, const QString& text, void (frmLogViewer::*handler)(), const QString& tip) {
    auto* b = new QPushButton(text, central);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    connect(b, &QPushButton::clicked, this, handler);
    controls->addWidget(b);
    return b;
  };
  const auto check = [&](const char* name, const QString& text, void (frmLogViewer::*handler)(), const QString& tip) {
    auto* c = new QCheckBox(text, central);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(tip);
    // clicked is not emitted by setChecked, so showView and showSeries can set a box without
    // running its handler.
    connect(c, &QCheckBox::clicked, this, handler);
    controls->addWidget(c);
    return c;
  };
  button("cmdFit", QStringLiteral("Fi&t"), &frmLogViewer::cmdFit_Click, QStringLiteral("Show every sample (Home)"));
  button("cmdZoomIn", QStringLiteral("Zoom &In"), &frmLogViewer::cmdZoomIn_Click, QStringLiteral("Half the span (+)"));
  button("cmdZoomOut", QStringLiteral("Zoom &Out"), &frmLogViewer::cmdZoomOut_Click, QStringLiteral("Twice the span (−)"));
  raw_ = check("chkRaw", QStringLiteral("&Raw Count"), &frmLogViewer::chkRaw_Click, QStringLiteral("Plot the raw count instead of the value"));
  utc_ = check("chkUtc", QStringLiteral("&UTC Time"), &frmLogViewer::chkUtc_Click,
               QStringLiteral("Plot against the wall-clock time of the samples (logs with a utc column)"));
  follow_ = check("chkFollow", QStringLiteral("Fo&llow"), &frmLogViewer::chkFollow_Click,
                  QStringLiteral("Read what the logs gain while they are written, four times a second"));
  controls->addStretch(1);
  column->addLayout(controls);

  plot_ = new LogPlotView(central);
  // The view keeps the addresses of model_ and figures_, so later changes to their contents reach
  // it at its next repaint.
  plot_->setPlot(&model_);
  plot_->setFigures(&figures_);
  plot_->viewChanged = [this] { viewChanged(); };
  plot_->pointerMoved = [this](const QString& text) { readout_->setText(text); };
  table_ = new QTableWidget(central);
  table_->setObjectName(QStringLiteral("tblStatistics"));
  table_->setAccessibleName(QStringLiteral("Statistics of the span shown and of each segment"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setColumnCount(static_cast<int>(LogTableHeader().size()));
  table_->setHorizontalHeaderLabels(LogTableHeader());
  table_->verticalHeader()->hide();
  table_->setTabKeyNavigation(false);
  // Room for the header, the span shown and three segments, and the horizontal scroll bar.
  table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                           4 * table_->verticalHeader()->defaultSectionSize() +
                           table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * table_->frameWidth());
  column->addWidget(plot_, 4);
  column->addWidget(table_, 1);

  readout_ = new QLabel(central);
  readout_->setObjectName(QStringLiteral("lblReadout"));
  readout_->setAccessibleName(QStringLiteral("Sample under the pointer"));
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  notes_ = new QLabel(central);
  notes_->setObjectName(QStringLiteral("lblNotes"));
  notes_->setWordWrap(true);
  column->addWidget(readout_);
  column->addWidget(notes_);
  // On a screen smaller than the controls need (a large desktop font), the window
  // scrolls rather than running off the screen.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("scrViewer"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);  // its controls take the keyboard, not the area
  scroll->setWidget(central);
  setCentralWidget(scroll);
  KeepInsideScreen(this);

  // A window that fits the screen it opens on, the plot wide enough to read.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen a room of 1366 by 768 is assumed, which gives a window of 1280 by 708.
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1366, 768);
  resize(std::min(1280, room.width() - 40), std::min(860, room.height() - 60));
}

// Reads on from log.offset until the end of the file, an error or the limit. The file is opened
// anew on each call, and the offset is what links one call to the next. Reaching the end is a
// success even when nothing was read; false means that opening, seeking, reading or the reader
// failed.
bool frmLogViewer::readMore(OpenLog& log, qint64 limit) {
  QFile file(log.path);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(log.offset)) return false;
  std::vector<char> piece(static_cast<std::size_t>(kReadPiece));
  qint64 total = 0;
  while (total < limit) {
    const qint64 n = file.read(piece.data(), kReadPiece);
    if (n <= 0) break;
    // Advanced before the reader sees the bytes, so no later call hands it the same ones again.
    // Pieces end at byte counts, not at line ends.
    log.offset += n;
    total += n;
    if (!log.reader->feed(std::string_view(piece.data(), static_cast<std::size_t>(n)))) return false;
  }
  return !file.error();
}

// The log stays a local until it has been read to the end, so a file that fails leaves logs_, the
// plot and the title as they were.
bool frmLogViewer::openLog(const QString& path, QString* error) {
  OpenLog log;
  log.path = path;
  log.reader = std::make_unique<SampleLogReader>(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  if (file.size() > 0) log.reader->reserve(static_cast<std::size_t>(file.size() / 40 + 1));
  file.close();
  if (!readMore(log, std::numeric_limits<qint64>::max())) {
    if (error)
      *error = log.reader->failed() ? QStringLiteral("%1 %2").arg(path, log.reader->error())
                                    : QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  // Order matters from here: the model must have the new series before fit can span them, and the
  // figures are counted for the fitted view. Moving the log moves only the pointer to its reader,
  // so the series stay at the same addresses.
  logs_.push_back(std::move(log));
  showSeries();
  plot_->fit();
  refreshFigures();
  QStringList names;
  for (const OpenLog& l : logs_) names << QFileInfo(l.path).fileName();
  setWindowTitle(QStringLiteral("%1 - %2").arg(kTitle, names.join(QStringLiteral(", "))));
  return true;
}

void frmLogViewer::closeLogs() {
  // This frees the series the model still points to, so showSeries has to replace its list before
  // anything paints or counts.
  logs_.clear();
  showSeries();
  figures_.clear();
  refreshFigures();
  setWindowTitle(kTitle);
}

void frmLogViewer::showSeries() {
  std::vector<const LogSeries*> shown;
  for (const OpenLog& log : logs_)
    for (const auto& s : log.reader->series()) shown.push_back(s.get());
  model_.setSeries(shown);
  const bool utc = model_.hasUtc();
  utc_->setEnabled(utc);
  if (!utc && utc_->isChecked()) utc_->setChecked(false);
  showNotes();
}

// Written from scratch each time, so a note goes away once its cause has. One log can have two
// lines here, a cut line and a reader's failure.
void frmLogViewer::showNotes() {
  QStringList notes;
  for (const OpenLog& log : logs_) {
    const QString cut = log.reader->cutLineNote();
    if (!cut.isEmpty()) notes << QStringLiteral("%1: %2").arg(QFileInfo(log.path).fileName(), cut);
    if (log.reader->failed()) notes << QStringLiteral("%1 %2").arg(QFileInfo(log.path).fileName(), log.reader->error());
  }
  notes_->setText(notes.join(QLatin1Char('\n')));
}

// Starting a running QTimer begins its wait again, so a drag that keeps changing the view leads to
// one count after the last change.
void frmLogViewer::viewChanged() { figuresTimer_.start(); }

void frmLogViewer::refreshFigures() {
  // A direct call makes a waiting timer's count unnecessary; without the stop the same view would
  // be counted twice.
  figuresTimer_.stop();
  figures_ = model_.figures(plot_->view());
  plot_->setFigures(&figures_);
  const std::vector<LogTableRow> rows = LogTableRows(model_, figures_);
  // Shrinking deletes the cells of the dropped rows; added rows start without cells, which is why
  // item() can be null below. The table owns the cells made there.
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const QStringList cells = LogTableCells(model_, rows[static_cast<std::size_t>(r)]);
    for (int c = 0; c < cells.size(); ++c) {
      auto* cell = table_->item(r, c);
      if (!cell) table_->setItem(r, c, cell = new QTableWidgetItem);
      cell->setText(cells[c]);
    }
  }
  table_->resizeColumnsToContents();
}

void frmLogViewer::showView(const LogView& view) {
  utc_->setChecked(view.axis == LogAxis::Utc);
  raw_->setChecked(view.raw);
  plot_->setView(view);
  refreshFigures();
}

void frmLogViewer::mnuOpenLog_Click() {
  const QString path = dialogs_.openFile(FileDialogRequest{QStringLiteral("Open Sample Log"), {}, kLogFilter, QStringLiteral("*.csv")});
  if (path.isEmpty()) return;
  // A cancelled dialog has returned above, with the old logs still open. From here they are closed
  // before the new one is read, so an unreadable file leaves an empty viewer.
  closeLogs();
  QString error;
  if (!openLog(path, &error)) dialogs_.message(QStringLiteral("Cannot read the log %1").arg(error));
}

void frmLogViewer::mnuAddLog_Click() {
  const QString path = dialogs_.openFile(FileDialogRequest{QStringLiteral("Add Sample Log"), {}, kLogFilter, QStringLiteral("*.csv")});
  if (path.isEmpty()) return;
  QString error;
  if (!openLog(path, &error)) dialogs_.message(QStringLiteral("Cannot read the log %1").arg(error));
}

QString frmLogViewer::askSavePath(const QString& title, const QString& name, const QString& filter, const QString& extension) {
  return dialogs_.saveFile(FileDialogRequest{title, name, filter, extension});
}

void frmLogViewer::reportWrite(const TextWriteResult& result, const QString& what) {
  // Success shows only in the notes line, failure in a message as well. The next showNotes, which
  // following runs at each look, replaces the line.
  notes_->setText(result.ok ? QStringLiteral("%1 written.").arg(what) : result.error);
  if (!result.ok) dialogs_.message(result.error);
}

void frmLogViewer::mnuExportPng_Click() {
  const QString path = askSavePath(QStringLiteral("Export View as PNG"), QStringLiteral("log.png"),
                                   QStringLiteral("PNG Images (*.png)|*.png"), QStringLiteral("*.png"));
  if (path.isEmpty()) return;
  // The timer may still be waiting after a zoom or drag; counting now keeps the exported figures
  // in step with the exported view. The other two exports do the same.
  refreshFigures();
  reportWrite(WriteLogPng(path, LogPicture(model_, plot_->view(), figures_, plot_->size(), plot_->font())), path);
}

void frmLogViewer::mnuExportSvg_Click() {
  const QString path = askSavePath(QStringLiteral("Export View as SVG"), QStringLiteral("log.svg"),
                                   QStringLiteral("SVG Images (*.svg)|*.svg"), QStringLiteral("*.svg"));
  if (path.isEmpty()) return;
  refreshFigures();
  reportWrite(WriteLogSvg(path, model_, plot_->view(), figures_, plot_->size(), plot_->font()), path);
}

void frmLogViewer::mnuExportCsv_Click() {
  const QString path = askSavePath(QStringLiteral("Export Statistics as CSV"), QStringLiteral("statistics.csv"),
                                   QStringLiteral("CSV Files (*.csv)|*.csv"), QStringLiteral("*.csv"));
  if (path.isEmpty()) return;
  refreshFigures();
  reportWrite(WriteLogTableCsv(path, model_, LogTableRows(model_, figures_)), path);
}

void frmLogViewer::cmdFit_Click() { plot_->fit(); }
void frmLogViewer::cmdZoomIn_Click() { plot_->zoomIn(); }
void frmLogViewer::cmdZoomOut_Click() { plot_->zoomOut(); }

void frmLogViewer::chkRaw_Click() {
  LogView v = plot_->view();
  v.raw = raw_->isChecked();
  // The x span is kept; setView refits the value range, since raw counts and values can differ in
  // scale.
  plot_->setView(v);
  refreshFigures();
}

void frmLogViewer::chkUtc_Click() {
  const LogAxis axis = utc_->isChecked() && model_.hasUtc() ? LogAxis::Utc : LogAxis::RunTime;
  if (axis == plot_->view().axis) return;
  // Run time and UTC put different numbers on the same sample, so the old span means nothing on
  // the new axis and the whole data is shown.
  LogView v = model_.fit(axis, raw_->isChecked());
  plot_->setView(v);
  refreshFigures();
}

void frmLogViewer::chkFollow_Click() {
  if (follow_->isChecked())
    followTimer_.start();
  else
    followTimer_.stop();
}

// Takes one look at the logs and returns whether any row was gained. The old view and the old
// extent are taken before reading, because afterwards the model could no longer tell whether the
// view had reached the end.
bool frmLogViewer::followLogs() {
  bool grew = false;
  const LogView before = plot_->view();
  const LogView whole = model_.fit(before.axis, before.raw);
  // A view that reached the end of the data keeps following it.
  const bool atEnd = before.to >= whole.to - 1e-9;
  std::size_t seriesBefore = 0, rowsBefore = 0;
  for (const OpenLog& log : logs_)
    for (const auto& s : log.reader->series()) ++seriesBefore, rowsBefore += s->rows();
  // readMore's result is not used: a reader that failed is left out from then on and named by
  // showNotes, while a file that could not be opened is tried again at the next look.
  for (OpenLog& log : logs_)
    if (!log.reader->failed()) readMore(log, kFollowPiece);
  std::size_t seriesAfter = 0, rowsAfter = 0;
  for (const OpenLog& log : logs_)
    for (const auto& s : log.reader->series()) ++seriesAfter, rowsAfter += s->rows();
  grew = rowsAfter > rowsBefore;
  // Known series grow behind the pointers the model holds; only a new series needs the list
  // rebuilt.
  if (seriesAfter != seriesBefore) showSeries();
  showNotes();
  if (!grew) return false;
  if (atEnd) {
    const LogView now = model_.fit(before.axis, before.raw);
    // Two ways to follow: a view of everything stretches, a narrower one slides at its own width.
    // If the data ran from 0 to 100 and now ends at 110, a view of 0 to 100 becomes 0 to 110 and
    // one of 80 to 100 becomes 90 to 110.
    const double width = before.to - before.from;
    const bool wasWhole = before.from <= whole.from + 1e-9;
    plot_->showSpan(wasWhole ? now.from : now.to - width, now.to);
  } else {
    // The span stays where the user left it; setting it again refits the values and restarts the
    // figures timer, so new rows reach the table.
    plot_->setView(before);
  }
  return true;
}

}  // namespace corvane
