// Graph scale from the scale boxes. The strip chart's drawing (grid, labels, saved
// background) is still to come; its routines are kept as the seam it will fill.
#include <algorithm>
#include <cstdint>

#include "boardlink/TextRules.h"
#include "panel/frmLXQ6540.h"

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

void frmLXQ6540::DrawGrid() {}

void frmLXQ6540::DrawGridLabels2() {}

void frmLXQ6540::SaveScreen() {}

void frmLXQ6540::RestoreScreen() {}

}  // namespace corvane
