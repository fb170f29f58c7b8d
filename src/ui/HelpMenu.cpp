/*
 * Builds the Help menu, whose items run the caller's functions, and places other menu bar items in
 * front of it. The two functions work together through the menu's object name.
 */
#include "ui/HelpMenu.h"

#include <QAction>

namespace corvane {

namespace {

QAction* AddItem(QMenu* menu, const QString& text, const char* name, std::function<void()> run) {
  auto* item = menu->addAction(text);
  item->setObjectName(QString::fromLatin1(name));
  // The menu is the connection's context, so the stored function goes when the menu does. Calling
  // an empty std::function would throw, hence the test.
  QObject::connect(item, &QAction::triggered, menu, [run = std::move(run)] {
    if (run) run();
  });
  return item;
}

}  // namespace

QMenu* AddHelpMenu(QMenuBar* bar, HelpActions actions) {
  auto* help = new QMenu(QStringLiteral("&Help"), bar);
  help->setObjectName(QStringLiteral("mnuHelp"));
  auto* format = AddItem(help, QStringLiteral("&Script File Format\u2026"), "mnuScriptFormat", std::move(actions.scriptFormat));
  // F1 works wherever the window has the focus, the menu closed.
  format->setShortcut(QKeySequence(Qt::Key_F1));
  format->setShortcutContext(Qt::WindowShortcut);
  help->addSeparator();
  AddItem(help, QStringLiteral("&About\u2026"), "mnuAbout", std::move(actions.about));
  bar->addMenu(help);
  return help;
}

void InsertBeforeHelp(QMenuBar* bar, QAction* item) {
  for (QAction* action : bar->actions()) {
    // Found by object name, so the caption can change freely but the name must match the one
    // AddHelpMenu sets.
    if (action->menu() && action->menu()->objectName() == QLatin1String("mnuHelp")) {
      bar->insertAction(action, item);
      return;
    }
  }
  bar->addAction(item);
}

}  // namespace corvane
