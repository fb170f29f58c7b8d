#include "script/form/ScriptGridView.h"

#include <QScrollBar>

namespace corvane {

void ScriptGridView::verticalScrollbarValueChanged(int value) {
  if (viewport()->underMouse()) {
    QTableView::verticalScrollbarValueChanged(value);
    return;
  }
  // What the plain view does besides: the last rows fetched when the end is reached.
  if (model() && verticalScrollBar()->maximum() == value && model()->canFetchMore(rootIndex()))
    model()->fetchMore(rootIndex());
}

void ScriptGridView::horizontalScrollbarValueChanged(int value) {
  if (viewport()->underMouse()) {
    QTableView::horizontalScrollbarValueChanged(value);
    return;
  }
  if (model() && horizontalScrollBar()->maximum() == value && model()->canFetchMore(rootIndex()))
    model()->fetchMore(rootIndex());
}

}  // namespace corvane
