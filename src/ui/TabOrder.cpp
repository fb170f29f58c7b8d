/*
 * Chains the Tab order of each group box's focusable controls by their position: centres are
 * sorted by height, cut into rows, sorted across each row, and then linked pair by pair with
 * setTabOrder.
 */
#include "ui/TabOrder.h"

#include <QGroupBox>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace corvane {

namespace {

// Controls whose centres lie this close in height share a row.
constexpr int kRowTolerance = 8;

struct Placed {
  QWidget* widget;
  QPoint centre;
  int row = 0;
};

}  // namespace

void OrderTabsWithinFrames(QWidget* root) {
  if (!root) return;
  for (QGroupBox* frame : root->findChildren<QGroupBox*>()) {
    std::vector<Placed> controls;
    for (QWidget* w : frame->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus)
        controls.push_back({w, w->mapTo(root, w->rect().center())});
    if (controls.size() < 2) continue;
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Placed& a, const Placed& b) { return a.centre.y() < b.centre.y(); });
    int row = 0;
    int rowTop = controls.front().centre.y();
    for (Placed& c : controls) {
      // Height is measured from the row's first control, not from the previous one, so a row
      // cannot creep downwards: centres at 100, 106 and 112 give rows 0, 0 and 1.
      if (c.centre.y() - rowTop > kRowTolerance) {
        ++row;
        rowTop = c.centre.y();
      }
      c.row = row;
    }
    std::stable_sort(controls.begin(), controls.end(), [](const Placed& a, const Placed& b) {
      return a.row != b.row ? a.row < b.row : a.centre.x() < b.centre.x();
    });
    for (std::size_t i = 0; i + 1 < controls.size(); ++i)
      QWidget::setTabOrder(controls[i].widget, controls[i + 1].widget);
  }
}

}  // namespace corvane
