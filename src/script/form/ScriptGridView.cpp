#include "script/form/ScriptGridView.h"

#include <QScrollBar>

namespace corvane {

void ScriptGridView::verticalScrollbarValueChanged(int value) {
  if (viewport()->underMouse())
    QTableView::verticalScrollbarValueChanged(value);
  else
    fetchAtEnd(*verticalScrollBar(), value);
}

void ScriptGridView::horizontalScrollbarValueChanged(int value) {
  if (viewport()->underMouse())
    QTableView::horizontalScrollbarValueChanged(value);
  else
    fetchAtEnd(*horizontalScrollBar(), value);
}

void ScriptGridView::fetchAtEnd(const QScrollBar& bar, int value) {
  if (model() && bar.maximum() == value && model()->canFetchMore(rootIndex())) model()->fetchMore(rootIndex());
}

}  // namespace corvane
