#pragma once
// The strip chart as rasters of its own: the graph picture (grid and trace, drawn in
// pixels, rows counted from the top) and the label picture around it. The panel only
// shows these images; every pixel is decided here.
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "core/Program.h"

namespace corvane {

// Design sizes of the two pictures, in pixels.
constexpr int kGraphWidth = 404;
constexpr int kGraphHeight = 304;
constexpr int kLabelWidth = 504;
constexpr int kLabelHeight = 360;

// Fresh images of the design sizes: a white graph, a transparent label picture.
void PrepareChartImages(GraphState& g, QSize graph = {kGraphWidth, kGraphHeight},
                        QSize labels = {kLabelWidth, kLabelHeight});

// The 10 x 10 grid in black: W := width - 1, H := height; vertical lines every
// round(W / 10) columns from that step to W, horizontal lines every round(H / 10)
// rows counted from the bottom row of the image.
void DrawGrid(QImage& graph);

// One text of the label picture and the top-left corner it is printed at.
struct PlacedLabel {
  QString text;
  QPointF at;
};

// Where DrawGridLabels2 prints: the value and raw columns (pattern "00000"), the unit
// titles, the time labels and the samples line. th and tw are the text height of "Yy"
// and the width of "W" in `font`; `labelWidthTwips` is the label picture's width in
// its container's units.
std::vector<PlacedLabel> GridLabelLayout(const GraphState& g, const PanelConfig& panel, QSize graph,
                                         const QFont& font, int labelWidthTwips);

// Clears the label picture and prints the layout above into it in black.
void DrawGridLabels2(GraphState& g, const PanelConfig& panel, const QFont& font, int labelWidthTwips);

// The background copy: taken from the graph picture, and put back over it (which
// removes the trace).
void SaveScreen(GraphState& g);
void RestoreScreen(GraphState& g);

// Pixel row 1..304 of a reading; none when the scale has no span (the caller skips
// the step and keeps the previous row).
std::optional<std::int32_t> TraceRow(const GraphState& g, const PanelConfig& panel, double reading);

// One scroll step of the trace over columns TraceStart - 1 .. 402: the background
// restored over the old point, the new point drawn with the rows above and below it,
// joined to the next column; TraceY moves one place to the left. Nothing at all when
// TraceStart is 404 or more. Returns the pixels it changed, for the repaint.
QRect ScrollTrace(GraphState& g);

}  // namespace corvane
