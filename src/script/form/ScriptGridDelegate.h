#pragma once
// How the script grid draws its cells: each cell in its own colours always, the
// pass / fail colours included; the selected row drawn as a frame around it, never as
// a fill that would hide them.
#include <QStyledItemDelegate>

namespace corvane {

class ScriptGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  static constexpr int kFrameWidth = 2;
};

}  // namespace corvane
