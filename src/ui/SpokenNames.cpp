#include "ui/SpokenNames.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QWidget>

namespace corvane {

QString SpokenCaption(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out.simplified();
}

void NameControls(QWidget* root, std::span<const SpokenName> names) {
  if (!root) return;
  for (const SpokenName& n : names)
    if (QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(n.control)))
      w->setAccessibleName(QString::fromLatin1(n.name));
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->accessibleName().isEmpty()) continue;
    QString caption;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) caption = g->title();
    if (!caption.isEmpty()) w->setAccessibleName(SpokenCaption(caption));
  }
}

}  // namespace corvane
