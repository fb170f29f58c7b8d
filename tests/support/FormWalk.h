#pragma once
// Walks over a form's controls on the offscreen platform: whether every caption fits
// the geometry it is given, and a desktop font made larger for the length of a test.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>

namespace corvane::test {

// The desktop font at `points` until the guard goes; forms built meanwhile use it.
class DesktopFontAt {
 public:
  explicit DesktopFontAt(double points) : saved_(QApplication::font()) {
    QFont f = saved_;
    f.setPointSizeF(points);
    QApplication::setFont(f);
  }
  ~DesktopFontAt() { QApplication::setFont(saved_); }
  DesktopFontAt(const DesktopFontAt&) = delete;
  DesktopFontAt& operator=(const DesktopFontAt&) = delete;

 private:
  QFont saved_;
};

// The desktop font `points` larger until the guard goes.
class LargerDesktopFont : public DesktopFontAt {
 public:
  explicit LargerDesktopFont(double points) : DesktopFontAt(QApplication::font().pointSizeF() + points) {}
};

// Every control shown under `root` whose caption does not fit, or that sits across its frame's
// title or border or past its parent's edge, as "name: what".
inline QStringList CaptionMisfits(QWidget* root) {
  QStringList out;
  auto tooSmall = [&out](const QWidget* w, QSize need) {
    if (need.width() > w->width() || need.height() > w->height())
      out << QStringLiteral("%1: needs %2x%3, has %4x%5")
                 .arg(w->objectName())
                 .arg(need.width())
                 .arg(need.height())
                 .arg(w->width())
                 .arg(w->height());
  };
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (!w->isVisibleTo(root)) continue;  // a layout that shows it is walked on its own
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      // The style's minimum width of a dialog button is no part of the caption.
      const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
      tooSmall(b, {b->fontMetrics().horizontalAdvance(b->text()) + 2 * margin, b->sizeHint().height()});
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
      tooSmall(w, w->sizeHint());
    } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
      tooSmall(l, l->wordWrap() ? QSize(l->width(), l->heightForWidth(l->width())) : l->sizeHint());
    } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
      tooSmall(g, {g->fontMetrics().horizontalAdvance(g->title()), 0});
    }
    QWidget* parent = w->parentWidget();
    if (auto* frame = qobject_cast<QGroupBox*>(parent)) {
      if (w->y() < frame->contentsRect().top())
        out << QStringLiteral("%1: top %2 above the contents of %3 at %4")
                   .arg(w->objectName())
                   .arg(w->y())
                   .arg(frame->objectName())
                   .arg(frame->contentsRect().top());
    }
    // What a scroll area shows may be larger than it: that is what it scrolls.
    const auto* scroller = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    const bool scrolled = scroller && scroller->viewport() == parent;
    if (parent && !parent->isWindow() && !scrolled && !parent->rect().contains(w->geometry()))
      out << QStringLiteral("%1: passes the edge of %2").arg(w->objectName(), parent->objectName());
  }
  return out;
}

}  // namespace corvane::test
