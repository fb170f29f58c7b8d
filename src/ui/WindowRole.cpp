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
  if (!w || !w->isWindow()) return nullptr;
  const QVariant role = w->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(w, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void ReadOutAsWindow(QWidget* window, bool dialog) {
  static const bool installed = [] {
    QAccessible::installFactory(&WindowInterface);
    return true;
  }();
  (void)installed;
  if (window) window->setProperty(kRoleProperty, static_cast<int>(dialog ? QAccessible::Dialog : QAccessible::Window));
}

}  // namespace corvane
