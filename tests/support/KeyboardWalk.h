#pragma once
// A window walked from the keyboard alone, on the offscreen platform: Tab from the
// control that has the keyboard as the window opens, round to it again, and Shift+Tab
// back; every shown, enabled control must be a stop (an option button of a group only
// at the group's choice, the arrows move within it), and nothing else may be one.
// Push buttons are then pressed by the Alt key their accessible action names, or by
// the space bar where they have none.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <functional>

namespace corvane::test {

inline QString NameOf(const QWidget* w) {
  if (!w) return QStringLiteral("(nothing)");
  return w->objectName().isEmpty() ? QStringLiteral("(unnamed %1)").arg(QString::fromLatin1(w->metaObject()->className()))
                                   : w->objectName();
}

// Something a user acts on, as opposed to a frame, a label or a container.
inline bool IsControl(const QWidget* w) {
  if (w->objectName().startsWith(QLatin1String("qt_"))) return false;
  for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
    if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up)) return false;
  // A scroll area's bars and a table's headers go with it: the arrows and pages move them.
  if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QHeaderView*>(w)) return false;
  // A chart of the program's own that takes keys (the log viewer's plot zooms and pans)
  // says so by its role and its focus.
  if ((w->focusPolicy() & Qt::TabFocus) && QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w)) &&
      QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w))->role() == QAccessible::Chart)
    return true;
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

inline bool Usable(const QWidget* w, const QWidget* window) {
  return w->window() == window && w->isVisibleTo(window) && w->isEnabled();
}

// The shown option buttons of the group `b` belongs to (those sharing its parent).
inline QList<const QRadioButton*> GroupOf(const QRadioButton* b, const QWidget* window) {
  QList<const QRadioButton*> group;
  if (!b->autoExclusive() || !b->parentWidget()) return group;
  for (const QObject* o : b->parentWidget()->children())
    if (const auto* r = qobject_cast<const QRadioButton*>(o); r && r->autoExclusive() && Usable(r, window)) group << r;
  return group;
}

// The controls Tab must reach in `window`, by name: of a group of option buttons, the
// chosen one; of a group with none chosen, any one (listed in `groups`).
inline QSet<QString> ControlsTabReaches(QWidget* window, QList<QStringList>* groups = nullptr) {
  QSet<QString> out;
  QSet<const QWidget*> grouped;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!IsControl(w) || !Usable(w, window)) continue;
    if (const auto* r = qobject_cast<const QRadioButton*>(w)) {
      const QList<const QRadioButton*> group = GroupOf(r, window);
      if (group.size() > 1) {
        if (grouped.contains(r)) continue;
        QStringList names;
        const QRadioButton* chosen = nullptr;
        for (const QRadioButton* g : group) {
          grouped.insert(g);
          names << NameOf(g);
          if (g->isChecked()) chosen = g;
        }
        if (chosen) out.insert(NameOf(chosen));
        else if (groups) *groups << names;
        continue;
      }
    }
    out.insert(NameOf(w));
  }
  return out;
}

// Presses `key` on whatever has the keyboard; `seen` runs at each stop.
inline QStringList PressRound(QWidget* window, Qt::KeyboardModifiers modifiers, int limit,
                              const std::function<void(QWidget*)>& seen) {
  QStringList stops;
  QWidget* start = QApplication::focusWidget();
  for (int k = 0; k < limit; ++k) {
    QWidget* f = QApplication::focusWidget();
    QTest::keyClick(f ? f : window, Qt::Key_Tab, modifiers);
    QWidget* now = QApplication::focusWidget();
    if (seen) seen(now);
    if (now == start) return stops;
    stops << NameOf(now);
  }
  stops << QStringLiteral("(never came back to %1)").arg(NameOf(start));
  return stops;
}

struct TabWalk {
  QString first;             // what had the keyboard as the window opened
  QStringList forward;       // the stops after it, by Tab, until it came round
  QStringList backward;      // the same by Shift+Tab
  QStringList faults;        // what the walk found wrong, one line each
};

// Walks `window`, already shown and active, from its opening focus. `seen` runs at every
// stop of the forward walk (to check a focus handler's effect).
inline TabWalk WalkByTab(QWidget* window, const std::function<void(QWidget*)>& seen = {}) {
  TabWalk walk;
  QWidget* first = QApplication::focusWidget();
  walk.first = NameOf(first);
  if (!first || first->window() != window) {
    walk.faults << QStringLiteral("the window opens with the keyboard on %1").arg(walk.first);
    return walk;
  }
  const int limit = 3 * static_cast<int>(window->findChildren<QWidget*>().size()) + 20;
  walk.forward = PressRound(window, Qt::NoModifier, limit, seen);
  first->setFocus(Qt::OtherFocusReason);
  walk.backward = PressRound(window, Qt::ShiftModifier, limit, {});

  // What the walk's focus handlers have shown is part of the window now.
  QList<QStringList> unchosen;
  QSet<QString> controls = ControlsTabReaches(window, &unchosen);
  QSet<QString> reached(walk.forward.begin(), walk.forward.end());
  reached.insert(walk.first);
  for (const QStringList& group : unchosen) {
    bool entered = false;
    for (const QString& member : group) {
      if (!reached.contains(member)) continue;
      if (entered) walk.faults << member + QStringLiteral(": Tab stops at a second option of its group");
      entered = true;
      controls.insert(member);
    }
    if (!entered) walk.faults << group.join(QLatin1Char('/')) + QStringLiteral(": no option of the group reached by Tab");
  }
  for (const QString& c : controls)
    if (!reached.contains(c)) walk.faults << c + QStringLiteral(": not reached by Tab");
  for (const QString& s : reached)
    if (!controls.contains(s)) walk.faults << s + QStringLiteral(": a Tab stop that is no control shown");
  QStringList reversed(walk.backward.rbegin(), walk.backward.rend());
  if (reversed != walk.forward)
    walk.faults << QStringLiteral("Shift+Tab does not go back the way Tab came:\n  Tab: %1\n  Shift+Tab: %2")
                       .arg(walk.forward.join(QLatin1Char(' ')), walk.backward.join(QLatin1Char(' ')));
  return walk;
}

// The Alt key that presses `b`, as its accessible press action reads it out.
inline QKeySequence AltKeyReadOut(QAbstractButton* b) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
  QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
  if (!actions) return {};
  for (const QString& binding : actions->keyBindingsForAction(QAccessibleActionInterface::pressAction())) {
    const QKeySequence key(binding, QKeySequence::NativeText);
    if (!key.isEmpty() && (key[0].keyboardModifiers() & Qt::AltModifier)) return key;
  }
  return {};
}

// Each button with a caption of its own but no Alt key, and each letter the window's menu
// bar and its buttons' Alt keys take twice.
inline QStringList AltKeyFaults(QWidget* window) {
  QStringList out;
  QHash<QChar, QString> taken;
  const auto take = [&](const QKeySequence& key, const QString& by) {
    if (key.isEmpty()) return;
    const QChar c = key.toString().back().toLower();
    if (taken.contains(c)) out << QStringLiteral("%1: Alt+%2 also %3").arg(by, QString(c.toUpper()), taken[c]);
    taken.insert(c, by);
  };
  for (QMenuBar* bar : window->findChildren<QMenuBar*>())
    if (bar->window() == window)
      for (QAction* a : bar->actions()) take(QKeySequence::mnemonic(a->text()), QStringLiteral("menu ") + a->text());
  QHash<QString, int> captions;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->window() == window) ++captions[b->text().simplified()];
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->window() != window) continue;
    const QKeySequence key = AltKeyReadOut(b);
    take(key, b->objectName());
    // A caption shared by several buttons (the register table's "Wr") cannot say which.
    if (key.isEmpty() && captions.value(b->text().simplified()) == 1)
      out << b->objectName() + QStringLiteral(": no Alt key");
  }
  return out;
}

// Presses each push button shown and enabled in `window` by its Alt key (or, when it has
// none, with the space bar once Tab has put the keyboard on it); a button that does not
// click is a fault. `last` names buttons pressed last, in that order (those that end a
// run or close the window).
inline QStringList PressEveryButton(QWidget* window, const QStringList& last = {}) {
  QStringList faults;
  QList<QPointer<QPushButton>> buttons;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->window() == window && !last.contains(b->objectName())) buttons << b;
  for (const QString& name : last)
    if (auto* b = window->findChild<QPushButton*>(name)) buttons << b;
  for (const QPointer<QPushButton>& b : buttons) {
    if (!b || !Usable(b, window)) continue;
    const QString name = b->objectName();
    const QString caption = b->text();
    QSignalSpy clicked(b.data(), &QAbstractButton::clicked);
    const QKeySequence key = AltKeyReadOut(b);
    if (!key.isEmpty()) {
      QTest::keySequence(window, key);
    } else {
      b->setFocus(Qt::TabFocusReason);
      QTest::keyClick(b.data(), Qt::Key_Space);
    }
    // A caption's own mnemonic clicks as an animation does, a moment later.
    if (clicked.isEmpty() && !key.isEmpty() && !QKeySequence::mnemonic(caption).isEmpty()) clicked.wait(1000);
    if (clicked.isEmpty())
      faults << name + (key.isEmpty() ? QStringLiteral(": the space bar does not press it")
                                      : QStringLiteral(": %1 does not press it").arg(key.toString()));
    // The key leaves the caption as it is: no mnemonic mark added, nothing underlined.
    if (b && b->text().count(QLatin1Char('&')) > caption.count(QLatin1Char('&')))
      faults << name + QStringLiteral(": caption now \"%1\"").arg(b->text());
    if (!window->isVisible()) break;
  }
  return faults;
}

inline std::string Lines(const QStringList& faults) { return faults.join(QLatin1Char('\n')).toStdString(); }

}  // namespace corvane::test
