// Graph scale from the scale boxes, and the two pictures of the strip chart: the
// chart's images live in the program state and are drawn by measure/StripChart; the
// pictures only show them and ask for a repaint after each change.
#include <algorithm>
#include <cstdint>

#include "core/TextRules.h"
#include "measure/StripChart.h"
#include "panel/RasterPicture.h"
#include "ui/WindowRole.h"

#include <QAccessible>
#include "panel/frmLXQ6540.h"
#include "ui/Readout.h"

namespace corvane {

namespace {

std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Label i of a column that starts at `bottom` and rises by `step`.
QString axisLabel(std::int32_t bottom, std::int32_t step, int i) {
  return PlainText(static_cast<double>(static_cast<std::int64_t>(bottom) + static_cast<std::int64_t>(i) * step));
}

}  // namespace

void frmLXQ6540::rawAxisFromTopBox() {
  auto& g = p_.graph;
  g.GraphMax = RoundHalfEven(LeadingNumber(surface_.text(QStringLiteral("txtScale2"))) + 1);
  const std::int32_t step = RoundHalfEven(g.GraphMax / 10.0);
  g.RawAxisLabels[0] = QStringLiteral("0");
  for (int i = 1; i <= 10; ++i) g.RawAxisLabels[i] = axisLabel(0, step, i);
}

void frmLXQ6540::cmdScale_Click() {
  auto& g = p_.graph;
  rawAxisFromTopBox();

  g.GraphMax = RoundHalfEven(LeadingNumber(surface_.text(QStringLiteral("txtScale"))) + 1);
  g.GraphMin = RoundHalfEven(LeadingNumber(surface_.text(QStringLiteral("txtScaleMin"))));
  g.GraphSpan = clampToInt32(static_cast<std::int64_t>(g.GraphMax) - g.GraphMin);
  const std::int32_t step = RoundHalfEven(g.GraphSpan / 10.0);

  for (int i = 0; i <= 10; ++i) g.ValueAxisLabels[i] = axisLabel(g.GraphMin, step, i);
  // In lux mode the right column keeps the raw count scale; otherwise both show the same.
  if (!p_.panel.AlsMode) g.RawAxisLabels = g.ValueAxisLabels;

  DrawGridLabels2();
  RestoreScreen();
}

void frmLXQ6540::prepareChartImages() {
  QWidget* graph = surface_.widget(QStringLiteral("Picture1"));
  QWidget* labels = surface_.widget(QStringLiteral("Picture2"));
  // Drawn at the screen's pixels, so a scaled desktop shows the chart sharp.
  PrepareChartImages(p_.graph, graph ? graph->size() : QSize(kGraphWidth, kGraphHeight),
                     labels ? labels->size() : QSize(kLabelWidth, kLabelHeight), graph ? graph->pos() : kGraphAt,
                     devicePixelRatioF());
}

void frmLXQ6540::followPixelRatio() {
  if (devicePixelRatioF() == p_.graph.PixelRatio || p_.graph.GraphImage.isNull()) return;
  // The trace starts again, as after a rescale; a running collection draws on.
  prepareChartImages();
  ClearTrace(p_.graph);
  p_.graph.TraceStart = NewestColumn(p_.graph);
  DrawGrid();
  SaveScreen();
  DrawGridLabels2();
}

void frmLXQ6540::buildChartPictures() {
  QWidget* graph = surface_.widget(QStringLiteral("Picture1"));
  QWidget* labels = surface_.widget(QStringLiteral("Picture2"));
  prepareChartImages();
  if (labels) {
    labelView_ = new RasterPicture(p_.graph.LabelImage, false, labels);
    labelView_->setGeometry(labels->rect());
    labelView_->lower();  // under the graph picture it holds
    ReadOutAs(labelView_, QAccessible::Graphic, QStringLiteral("Chart axis labels"));
  }
  if (graph) {
    // A paint that comes outside the frames (an exposure, a grab) shows the steps
    // waiting too.
    graphView_ = new RasterPicture(p_.graph.GraphImage, true, graph, [this] { drawWaitingTrace(); });
    graphView_->setGeometry(graph->rect());
    ReadOutAs(graphView_, QAccessible::Graphic, QStringLiteral("Chart trace"));
  }
}

void frmLXQ6540::repaintGraph() {
  if (graphView_) graphView_->update();
}

void frmLXQ6540::repaintLabels() {
  if (labelView_) labelView_->update();
}

void frmLXQ6540::DrawGrid() {
  corvane::DrawGrid(p_.graph.GraphImage);
  repaintGraph();
}

void frmLXQ6540::DrawGridLabels2() {
  QWidget* labels = surface_.widget(QStringLiteral("Picture2"));
  const QFont font = labels ? labels->font() : this->font();
  // The label picture's width in its container's units (twips, 15 per pixel), counted
  // in the pixels it is drawn at.
  const int widthTwips = (p_.graph.LabelImage.isNull() ? kLabelWidth : p_.graph.LabelImage.width()) * 15;
  corvane::DrawGridLabels2(p_.graph, p_.panel, font, widthTwips);
  repaintLabels();
}

void frmLXQ6540::SaveScreen() { corvane::SaveScreen(p_.graph); }

void frmLXQ6540::RestoreScreen() {
  corvane::RestoreScreen(p_.graph);
  repaintGraph();
}

void frmLXQ6540::ScrollTrace() {
  if (!graphView_) {
    corvane::ScrollTrace(p_.graph);
    return;
  }
  if (isVisible() && !traceEachStep_) {
    const QRect drawnAtOnce = corvane::StepTrace(p_.graph);
    if (!drawnAtOnce.isEmpty()) markTraceChanged(panelArea(drawnAtOnce));
    // The first step after a frame asks for the next one; what the steps change is
    // marked when they are drawn, just before it.
    if (p_.graph.TraceStepsFrom >= 0 && !traceAsked_) {
      graphView_->update(QRect(0, 0, 1, 1));
      traceAsked_ = true;
    }
    return;
  }
  const QRect changed = corvane::ScrollTrace(p_.graph);
  if (!changed.isEmpty()) markTraceChanged(panelArea(changed));
}

void frmLXQ6540::setDrawnInFull(bool inFull) {
  traceEachStep_ = inFull;
  for (QWidget* w : findChildren<QWidget*>())
    if (IsReadout(w)) KeepReadoutFace(w, !inFull);
}

QRect frmLXQ6540::panelArea(const QRect& devicePixels) const {
  const double ratio = p_.graph.PixelRatio;
  if (ratio == 1.0) return devicePixels;
  const QRectF device(devicePixels);
  return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio)
      .toAlignedRect()
      .adjusted(-1, -1, 1, 1);
}

void frmLXQ6540::markTraceChanged(const QRect& area) {
  // Off screen no frame comes to mark it in (and showing the window paints it whole).
  if (!traceAsked_ || !isVisible()) {
    graphView_->update(area);
    traceAsked_ = isVisible();
    return;
  }
  traceHeld_ |= area;
}

void frmLXQ6540::drawWaitingTrace() {
  const QRect drawn = corvane::DrawTrace(p_.graph);
  if (!drawn.isEmpty() && graphView_) graphView_->update(panelArea(drawn));
}

void frmLXQ6540::markHeldTrace() {
  drawWaitingTrace();
  if (graphView_ && !traceHeld_.isEmpty()) graphView_->update(traceHeld_);
  traceHeld_ = {};
  traceAsked_ = false;
}

}  // namespace corvane
