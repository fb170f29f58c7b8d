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

// Design sizes of the two pictures, in pixels, and where the graph sits in the labels.
constexpr int kGraphWidth = 404;
constexpr int kGraphHeight = 304;
constexpr int kLabelWidth = 504;
constexpr int kLabelHeight = 360;
constexpr QPoint kGraphAt{52, 20};

// Fresh images for pictures of these sizes in the panel's pixels, made `pixelRatio`
// times as large so that they are drawn at the screen's own pixels: a white graph, a
// transparent label picture. TraceY gets one row per column of the graph and a few more.
void PrepareChartImages(GraphState& g, QSize graph = {kGraphWidth, kGraphHeight},
                        QSize labels = {kLabelWidth, kLabelHeight}, QPoint graphAt = kGraphAt,
                        double pixelRatio = 1.0);

// Where the grid of a graph picture of `size` lies: vertical lines at columns
// k * columnStep (k = 1..10), horizontal lines at rows row(k) (k = 0 the bottom row of
// the image, up to 10). The steps are a tenth of the picture, in whole pixels, so that
// all ten divisions fit: 40 and 30 at the design size.
struct GridLines {
  int columnStep = 0;
  int rowStep = 0;
  int bottomRow = 0;
  int column(int k) const { return k * columnStep; }
  int row(int k) const { return bottomRow - k * rowStep; }
};
GridLines GridLinesOf(QSize graph);

// The 10 x 10 grid in black at GridLinesOf(graph.size()).
void DrawGrid(QImage& graph);

// The column whose row TraceY holds the newest reading: the last column of the graph
// (403 at the design size). The trace is drawn up to the column before it.
int NewestColumn(const GraphState& g);

// TraceY(0 .. NewestColumn) := 1: no trace yet.
void ClearTrace(GraphState& g);

// `font` as large in device pixels as it is in the panel's pixels.
QFont DeviceFont(const QFont& font, double pixelRatio);

// One text of the label picture and the top-left corner it is printed at.
struct PlacedLabel {
  QString text;
  QPointF at;
};

// Where DrawGridLabels2 prints, in the label picture's pixels: the value and raw
// columns (pattern "00000") beside the grid's rows, the unit titles, the time labels
// under the grid's columns and the samples line. The positions follow the graph's size
// and place (g.GraphAt) and the label picture's size; th and tw are the text height of
// "Yy" and the width of "W" in `font` drawn at g.PixelRatio; `labelWidthTwips` is the
// label picture's width in its container's units.
std::vector<PlacedLabel> GridLabelLayout(const GraphState& g, const PanelConfig& panel, QSize graph,
                                         const QFont& font, int labelWidthTwips);

// Clears the label picture and prints the layout above into it in black.
void DrawGridLabels2(GraphState& g, const PanelConfig& panel, const QFont& font, int labelWidthTwips);

// The background copy: taken from the graph picture, and put back over it (which
// removes the trace).
void SaveScreen(GraphState& g);
void RestoreScreen(GraphState& g);

// Pixel row 1..304 of a reading (1 .. the graph's height); none when the scale has no
// span (the caller skips the step and keeps the previous row). At the design size the
// span covers all 304 rows; at any other size it is laid on the grid, so that a reading
// equal to a row label is drawn on that label's line.
std::optional<std::int32_t> TraceRow(const GraphState& g, const PanelConfig& panel, double reading);

// One scroll step of the trace over columns TraceStart - 1 .. NewestColumn - 1 (402):
// the background restored over the old point, the new point drawn with the rows above
// and below it, joined to the next column; TraceY moves one place to the left. Nothing
// at all when TraceStart is past NewestColumn. Returns the pixels it changed, for the
// repaint.
QRect ScrollTrace(GraphState& g);

// The same step with its pixels left for DrawTrace: TraceY moves as ScrollTrace moves
// it, and the columns it reaches are noted. After any number of steps a column holds
// the background and the run of rows its last step drew (its point, the rows above and
// below it and the join to the next column), so drawing that run once, when the
// picture is next shown, gives the pixels the steps one by one would have left. A step
// that cannot be put off (rows outside the picture's reach, a new colour) is drawn at
// once, after the ones waiting: the pixels then changed are returned.
QRect StepTrace(GraphState& g);

// Draws the steps StepTrace left waiting; returns the pixels it changed (none when
// nothing waited). RestoreScreen drops them, as the background it puts back would cover
// them; SaveScreen draws them first.
QRect DrawTrace(GraphState& g);

}  // namespace corvane
