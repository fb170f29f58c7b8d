/*
 * Sets the order in which Tab visits controls and the control that has the keyboard first.
 * OrderTabsWithinFrames links each frame's controls by their position on the form, then gives the
 * window a single OptionGroupTabs, which redirects focus as Tab enters or leaves a group of option
 * buttons. FocusOnOpen works apart from that: it leaves an OpeningFocus on the window, which picks
 * a control at the first show and then deletes itself.
 */
#include "ui/TabOrder.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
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

// The option buttons of one group: those that share a parent and exclude each other.
QList<QRadioButton*> GroupOf(const QRadioButton* b) {
  QList<QRadioButton*> group;
  if (!b->autoExclusive() || !b->parentWidget()) return group;
  for (QObject* o : b->parentWidget()->children())
    if (auto* r = qobject_cast<QRadioButton*>(o); r && r->autoExclusive()) group << r;
  return group;
}

// Visibility is asked relative to the window, so a control counts even while the window itself is
// still hidden, unless it or a parent in between was hidden.
bool TakesTab(const QWidget* w, const QWidget* window) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) && w->window() == window;
}

// Tab arriving at an option button of a group: from outside the group it goes on to the
// chosen button; from inside, on past the group, in the direction it was going.
class OptionGroupTabs : public QObject {
 public:
  // Only option buttons that exist under the root at this point, in groups of two or more, are
  // watched.
  explicit OptionGroupTabs(QWidget* root) : QObject(root) {
    for (QRadioButton* b : root->findChildren<QRadioButton*>())
      if (GroupOf(b).size() > 1) b->installEventFilter(this);
    // Qt emits focusChanged after the focus events are delivered, so during a FocusIn focused_
    // still names the control the focus came from. The filter relies on this to tell entering a
    // group from moving inside it.
    connect(qApp, &QApplication::focusChanged, this, [this] { focused_ = QApplication::focusWidget(); });
    focused_ = QApplication::focusWidget();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
    auto* arrived = static_cast<QRadioButton*>(watched);
    const QList<QRadioButton*> group = GroupOf(arrived);
    QWidget* from = focused_;
    if (from && group.contains(from)) {
      leaveGroup(arrived, group, reason);
    } else {
      // Focusing the chosen button sends it a FocusIn of its own while focused_ is still the
      // outside control; the test against arrived ends the redirection there. With no button
      // chosen, focus stays where it arrived.
      for (QRadioButton* b : group)
        if (b->isChecked() && b != arrived && b->isEnabled() && b->isVisibleTo(b->window())) b->setFocus(reason);
    }
    return false;
  }

 private:
  static void leaveGroup(QRadioButton* arrived, const QList<QRadioButton*>& group, Qt::FocusReason reason) {
    QWidget* window = arrived->window();
    QWidget* w = arrived;
    // The focus chain is a ring: coming back to the arrived button means nothing outside the group
    // takes Tab, and focus stays put. The guard bounds the walk in any case.
    for (int guard = 0; guard < 10000; ++guard) {
      w = reason == Qt::TabFocusReason ? w->nextInFocusChain() : w->previousInFocusChain();
      if (w == arrived) return;
      if (!TakesTab(w, window)) continue;
      if (auto* r = qobject_cast<QRadioButton*>(w); r && group.contains(r)) continue;
      w->setFocus(reason);
      return;
    }
  }

  QPointer<QWidget> focused_;
};

// Waits for the show because which controls are enabled and visible is only settled by then. It
// drops its filter first, so later shows leave the focus alone.
class OpeningFocus : public QObject {
 public:
  OpeningFocus(QWidget* window, QWidget* preferred, std::initializer_list<QWidget*> avoid)
      : QObject(window), window_(window), preferred_(preferred) {
    for (QWidget* w : avoid) avoid_ << w;
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) {
      window_->removeEventFilter(this);
      choose();
      deleteLater();
    }
    return false;
  }

 private:
  void choose() {
    if (preferred_ && TakesTab(preferred_, window_)) {
      preferred_->setFocus(Qt::OtherFocusReason);
      return;
    }
    // The avoid list applies only to this search, not to the preferred control. If nothing
    // qualifies, the focus is left as it is.
    for (QWidget* w = window_->nextInFocusChain(); w && w != window_; w = w->nextInFocusChain()) {
      if (!TakesTab(w, window_) || avoid_.contains(w)) continue;
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }

  QWidget* window_;
  QPointer<QWidget> preferred_;
  QList<QPointer<QWidget>> avoid_;
};

}  // namespace

void FocusOnOpen(QWidget* window, QWidget* preferred, std::initializer_list<QWidget*> avoid) {
  if (window) new OpeningFocus(window, preferred, avoid);
}

void OrderTabsWithinFrames(QWidget* root) {
  if (!root) return;
  for (QGroupBox* frame : root->findChildren<QGroupBox*>()) {
    std::vector<Placed> controls;
    // Centres are taken in root's coordinates as they stand, so the controls must already be laid
    // out. Those of a nested frame are listed for the outer frame too.
    for (QWidget* w : frame->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus)
        controls.push_back({w, w->mapTo(root, w->rect().center())});
    if (controls.size() < 2) continue;
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Placed& a, const Placed& b) { return a.centre.y() < b.centre.y(); });
    // Rows are numbered before sorting by x, since "within 8 pixels" is not a consistent sort
    // order by itself. Each height is compared with the first of its row: 20, 26 and 30 give rows
    // 0, 0 and 1, because 30 is 10 below 20.
    int row = 0;
    int rowTop = controls.front().centre.y();
    for (Placed& c : controls) {
      if (c.centre.y() - rowTop > kRowTolerance) {
        ++row;
        rowTop = c.centre.y();
      }
      c.row = row;
    }
    std::stable_sort(controls.begin(), controls.end(), [](const Placed& a, const Placed& b) {
      return a.row != b.row ? a.row < b.row : a.centre.x() < b.centre.x();
    });
    // Each call puts the second control right after the first, so the pairs must run from front to
    // back.
    for (std::size_t i = 0; i + 1 < controls.size(); ++i)
      QWidget::setTabOrder(controls[i].widget, controls[i + 1].widget);
  }
  // One watch per window, however often its order is made again.
  QWidget* window = root->window();
  const QString watch = QStringLiteral("optionGroupTabs");
  if (!window->findChild<QObject*>(watch, Qt::FindDirectChildrenOnly)) (new OptionGroupTabs(window))->setObjectName(watch);
}

}  // namespace corvane
