/*
 * Gives plain push buttons, option buttons and check boxes an accessible interface whose press and
 * toggle actions post a real click to the control. UseClicksForButtonActions registers
 * ButtonInterface with Qt, which consults it when a control's interface is first wanted; it
 * answers with a ClickedButton, or with nullptr to leave the control to Qt's other factories.
 * ClickedButton keeps no copy of the button's caption, key or state but reads them at each
 * request.
 */
#include "ui/ButtonActions.h"

#include "ui/AltKeys.h"
#include "ui/SpokenNames.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>

namespace corvane {

namespace {

QAccessible::Role RoleOf(const QAbstractButton* b) {
  if (qobject_cast<const QRadioButton*>(b)) return QAccessible::RadioButton;
  if (qobject_cast<const QCheckBox*>(b)) return QAccessible::CheckBox;
  return QAccessible::Button;
}

// What Qt reads out for a button, with actions that click it.
class ClickedButton : public QAccessibleWidget {
 public:
  explicit ClickedButton(QAbstractButton* b) : QAccessibleWidget(b, RoleOf(b)) {
    // Qt reports the objects connected to this signal as controlled by the button.
    addControllingSignal(b->isCheckable() ? QStringLiteral("toggled(bool)") : QStringLiteral("clicked()"));
  }

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
  // The caption's mnemonic, else the Alt key given beside the caption.
  QKeySequence key() const {
    const QKeySequence mnemonic = QKeySequence::mnemonic(button()->text());
    return mnemonic.isEmpty() ? AltKeyOf(button()) : mnemonic;
  }

  // An accessible name set on the button wins over its caption. A default push button reports
  // Enter here rather than its Alt key, which keyBindingsForAction still gives. Whatever stays
  // empty falls back to Qt's own text.
  QString text(QAccessible::Text t) const override {
    QString s;
    if (t == QAccessible::Name) {
      s = button()->accessibleName();
      if (s.isEmpty()) s = SpokenCaption(button()->text());
    } else if (t == QAccessible::Accelerator) {
      const auto* push = qobject_cast<const QPushButton*>(button());
      if (push && push->isDefault()) s = QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
      if (s.isEmpty()) s = key().toString(QKeySequence::NativeText);
    }
    return s.isEmpty() ? QAccessibleWidget::text(t) : s;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QAbstractButton* b = button();
    if (b->isCheckable()) s.checkable = true;
    if (b->isChecked()) s.checked = true;
    // A partly checked box also counts as checked, so it reports both flags.
    if (const auto* box = qobject_cast<const QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked)
      s.checkStateMixed = true;
    if (b->isDown()) s.pressed = true;
    if (const auto* push = qobject_cast<const QPushButton*>(b); push && push->isDefault()) s.defaultButton = true;
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled())
      names << (role() == QAccessible::RadioButton || button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    // Either name is accepted whichever one actionNames offered, since both end in the same click.
    if (action != pressAction() && action != toggleAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    // The click is queued, so the button may change before it runs: click() does nothing on a
    // button disabled meanwhile, and Qt drops the call if the button is destroyed.
    if (!widget()->isEnabled()) return;
    // From the event loop, as a click arrives: a handler that runs long (a collection)
    // does not hold up the assistive technology's request.
    QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    QStringList keys;
    if (action == pressAction() || action == toggleAction()) {
      if (!key().isEmpty()) keys << key().toString(QKeySequence::NativeText);
    }
    return keys;
  }
};

QAccessibleInterface* ButtonInterface(const QString& className, QObject* object) {
  // Qt asks with the object's own class name and then with those of its base classes, so a
  // subclass is matched when its base's name comes up.
  if (className != QLatin1String("QPushButton") && className != QLatin1String("QRadioButton") &&
      className != QLatin1String("QCheckBox"))
    return nullptr;
  auto* b = qobject_cast<QAbstractButton*>(object);
  if (!b) return nullptr;
  if (auto* push = qobject_cast<QPushButton*>(b); push && push->menu()) return nullptr;  // Qt's own: opens the menu
  return new ClickedButton(b);
}

}  // namespace

void UseClicksForButtonActions() {
  // Qt installs a factory once, however often it is given.
  QAccessible::installFactory(&ButtonInterface);
  UseReadoutNames();
}

}  // namespace corvane
