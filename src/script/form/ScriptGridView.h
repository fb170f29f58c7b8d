#pragma once
// The script grid's view. A pass selects each row as it runs it, which scrolls the
// grid row by row; after each scroll a plain item view asks the window system where the
// pointer is, to light the row under it, and under X that question is a round trip to
// the server on every row. This view asks only when the pointer is over the grid (which
// it knows from its own enter and leave events): elsewhere there is no row to light.
#include <QTableView>

class QScrollBar;

namespace corvane {

class ScriptGridView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void verticalScrollbarValueChanged(int value) override;
  void horizontalScrollbarValueChanged(int value) override;

 private:
  // What the plain view does besides after a scroll: the last rows fetched when `bar`
  // reaches its end.
  void fetchAtEnd(const QScrollBar& bar, int value);
};

}  // namespace corvane
