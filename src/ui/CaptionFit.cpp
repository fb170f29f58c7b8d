#include "ui/CaptionFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <algorithm>

namespace corvane {

namespace {

// The area a control may use inside its frame; nothing limits a control of the form
// itself (the form is sized to its controls).
QRect innerArea(const QWidget* parent) {
  if (qobject_cast<const QGroupBox*>(parent)) return parent->contentsRect();
  return {};
}

QSize pushButtonNeed(const QPushButton* b) {
  // The text with the style's button margin on either side, and the button's own
  // height; the style's minimum width for a dialog button is no part of the caption.
  const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
  return {b->fontMetrics().horizontalAdvance(b->text()) + 2 * margin, b->sizeHint().height()};
}

}  // namespace

QSize CaptionNeed(const QWidget* control) {
  if (const auto* b = qobject_cast<const QPushButton*>(control)) return pushButtonNeed(b);
  if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QComboBox*>(control))
    return control->sizeHint();
  if (const auto* l = qobject_cast<const QLabel*>(control)) {
    if (l->text().isEmpty()) return {};
    if (l->wordWrap()) return {l->width(), l->heightForWidth(l->width())};
    return l->sizeHint();
  }
  if (const auto* g = qobject_cast<const QGroupBox*>(control)) {
    if (g->title().isEmpty()) return {};
    return {g->minimumSizeHint().width(), 0};
  }
  return {};
}

bool SurelyFits(const QLabel* label) {
  if (!label || label->wordWrap()) return false;
  const QString text = label->text();
  const bool plain = label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
  if (!plain || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('&'))) return false;
  const QFontMetrics fm = label->fontMetrics();
  // Room for the glyphs' overhang beyond their advance, the label's margin and indent.
  const int slack = 2 * label->margin() + std::max(label->indent(), 0) + fm.averageCharWidth();
  const QRect inside = label->contentsRect();
  return fm.horizontalAdvance(text) + slack <= inside.width() && fm.height() + 2 * label->margin() <= inside.height();
}

void FitCaption(QWidget* control) {
  if (!control) return;
  const QSize need = CaptionNeed(control);
  QRect r = control->geometry();
  if (need.width() <= r.width() && need.height() <= r.height()) return;
  r.setWidth(std::max(r.width(), need.width()));
  r.setHeight(std::max(r.height(), need.height()));
  const QRect inner = innerArea(control->parentWidget());
  if (inner.isValid() && r.right() > inner.right()) r.moveRight(std::max(inner.right(), inner.left() + r.width() - 1));
  if (inner.isValid() && r.left() < inner.left()) r.moveLeft(inner.left());
  control->setGeometry(r);
}

void KeepBelowTitle(QGroupBox* frame) {
  if (!frame) return;
  const QList<QWidget*> controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (controls.isEmpty()) return;
  const QRect inner = frame->contentsRect();
  int highest = inner.bottom();
  int lowest = 0;
  for (const QWidget* w : controls) {
    highest = std::min(highest, w->y());
    lowest = std::max(lowest, w->geometry().bottom());
  }
  const int shift = inner.top() - highest;
  if (shift <= 0) return;
  for (QWidget* w : controls) w->move(w->x(), w->y() + shift);
  const int overflow = lowest + shift - inner.bottom();
  if (overflow > 0) frame->resize(frame->width(), frame->height() + overflow);
}

void FitForm(QWidget* root) {
  if (!root) return;
  // Frames first, outer before inner (findChildren lists parents before their children).
  for (QGroupBox* frame : root->findChildren<QGroupBox*>()) KeepBelowTitle(frame);
  for (QWidget* w : root->findChildren<QWidget*>()) FitCaption(w);
}

}  // namespace corvane
