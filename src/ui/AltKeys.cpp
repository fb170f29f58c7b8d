#include "ui/AltKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "ui/SpokenNames.h"

namespace corvane {

namespace {

const char* const kAltKeyProperty = "corvaneAltKey";

// The letters the window's menu bar opens its menus with.
QSet<QChar> MenuLetters(QWidget* window) {
  QSet<QChar> letters;
  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
    if (bar->window() != window) continue;
    for (const QAction* a : bar->actions()) {
      const QKeySequence key = QKeySequence::mnemonic(a->text());
      if (!key.isEmpty()) letters.insert(key.toString().back().toLower());
    }
  }
  return letters;
}

// The caption's letters in the order they are tried: the first letter of each word,
// then (unless `initials`) every other letter and digit.
QString Candidates(const QString& caption, bool initials) {
  QString first;
  QString rest;
  bool wordStart = true;
  for (const QChar c : caption) {
    if (!c.isLetterOrNumber() || c.unicode() > 127) {
      wordStart = true;
      continue;
    }
    (wordStart ? first : rest) += c.toLower();
    wordStart = false;
  }
  return initials ? first : first + rest;
}

}  // namespace

void GiveButtonsAltKeys(QWidget* window, std::initializer_list<const char*> first, const char* reserved) {
  if (!window) return;
  std::vector<QPushButton*> buttons;
  QHash<QString, int> captions;
  QSet<QChar> taken = MenuLetters(window);
  for (const char* c = reserved; c && *c; ++c) taken.insert(QChar::fromLatin1(*c).toLower());
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->window() != window || b->menu()) continue;
    // A caption with a mnemonic of its own keeps it, and its letter.
    if (const QKeySequence own = QKeySequence::mnemonic(b->text()); !own.isEmpty()) {
      taken.insert(own.toString().back().toLower());
      continue;
    }
    buttons.push_back(b);
    ++captions[SpokenCaption(b->text())];
  }
  const auto give = [window, &taken](QPushButton* b, QChar c) {
    taken.insert(c);
    const QKeySequence key(QStringLiteral("Alt+") + c.toUpper());
    b->setProperty(kAltKeyProperty, key);
    auto* shortcut = new QShortcut(key, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, b, [b] {
      if (!b->isEnabled() || !b->isVisibleTo(b->window())) return;
      b->setFocus(Qt::ShortcutFocusReason);
      b->click();
    });
  };
  std::erase_if(buttons, [&captions](const QPushButton* b) {
    return captions.value(SpokenCaption(b->text())) != 1 || !AltKeyOf(b).isEmpty();
  });
  // The chief buttons first, each with the first free letter of its caption.
  for (const char* name : first) {
    const auto at = std::find_if(buttons.begin(), buttons.end(),
                                 [name](const QPushButton* b) { return b->objectName() == QLatin1String(name); });
    if (at == buttons.end()) continue;
    for (const QChar c : Candidates((*at)->text(), false))
      if (!taken.contains(c)) {
        give(*at, c);
        buttons.erase(at);
        break;
      }
  }
  // The first letter of a word of the caption, for as many buttons as can have one; then
  // any letter of it; then, for a button whose letters are all taken, any letter left.
  const auto pass = [&](auto letters) {
    std::erase_if(buttons, [&](QPushButton* b) {
      for (const QChar c : letters(b))
        if (!taken.contains(c)) {
          give(b, c);
          return true;
        }
      return false;
    });
  };
  pass([](const QPushButton* b) { return Candidates(b->text(), true); });
  pass([](const QPushButton* b) { return Candidates(b->text(), false); });
  pass([](const QPushButton*) { return QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"); });
}

QKeySequence AltKeyOf(const QAbstractButton* button) {
  return button ? button->property(kAltKeyProperty).value<QKeySequence>() : QKeySequence();
}

}  // namespace corvane
