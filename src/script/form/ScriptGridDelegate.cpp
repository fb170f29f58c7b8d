#include "script/form/ScriptGridDelegate.h"

#include <QAbstractItemModel>
#include <QPainter>

namespace corvane {

void ScriptGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem plain = option;
  const bool selected = option.state & QStyle::State_Selected;
  plain.state &= ~QStyle::State_Selected;
  // The view has filled a selected row's panel with the selection colour already: the
  // cell starts again from the grid's own background.
  if (selected) painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Base));
  QStyledItemDelegate::paint(painter, plain, index);
  if (!selected) return;
  // The row's frame: its top and bottom edge on every cell, the sides on the first and
  // last column.
  const QColor ink = option.palette.color(QPalette::Active, QPalette::Highlight);
  const QRect r = option.rect;
  const int w = kFrameWidth;
  painter->save();
  painter->fillRect(QRect(r.left(), r.top(), r.width(), w), ink);
  painter->fillRect(QRect(r.left(), r.bottom() + 1 - w, r.width(), w), ink);
  if (index.column() == 0) painter->fillRect(QRect(r.left(), r.top(), w, r.height()), ink);
  if (index.model() && index.column() == index.model()->columnCount(index.parent()) - 1)
    painter->fillRect(QRect(r.right() + 1 - w, r.top(), w, r.height()), ink);
  painter->restore();
}

}  // namespace corvane
