#include "ui/SpokenNames.h"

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
  // Qt reads a frame inside another frame out by the outer frame's title: each frame
  // gets its own. Buttons and labels read out the caption they show at the time.
  for (QGroupBox* g : root->findChildren<QGroupBox*>())
    if (g->accessibleName().isEmpty() && !g->title().isEmpty()) g->setAccessibleName(SpokenCaption(g->title()));
}

void RetitleFrame(QGroupBox* frame, const QString& title) {
  if (!frame) return;
  if (frame->accessibleName() == SpokenCaption(frame->title())) frame->setAccessibleName(SpokenCaption(title));
  frame->setTitle(title);
}

}  // namespace corvane
