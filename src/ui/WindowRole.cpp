#include "ui/WindowRole.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace corvane {

namespace {

const char* const kRoleProperty = "corvaneWindowRole";

QAccessibleInterface* WindowInterface(const QString& className, QObject* object) {
  if (className != QLatin1String("QWidget")) return nullptr;
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  const QVariant role = w->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(w, static_cast<QAccessible::Role>(role.toInt()));
}

// Qt made an interface for the widget as it was built (a caption set): it goes, so the
// next question gets the role.
void Forget(QWidget* w) {
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void UseRoles() { QAccessible::installFactory(&WindowInterface); }

}  // namespace

void ReadOutAsWindow(QWidget* window, bool dialog) {
  UseRoles();
  if (!window) return;
  window->setProperty(kRoleProperty, static_cast<int>(dialog ? QAccessible::Dialog : QAccessible::Window));
  Forget(window);
}

void ReadOutAs(QWidget* widget, int role, const QString& name) {
  UseRoles();
  if (!widget) return;
  widget->setProperty(kRoleProperty, role);
  widget->setAccessibleName(name);
  Forget(widget);
}

}  // namespace corvane
