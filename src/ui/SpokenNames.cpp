#include "ui/SpokenNames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace corvane {

namespace {

const char* const kReadoutCaption = "corvaneReadoutCaption";

class ReadoutInterface : public QAccessibleWidget {
 public:
  explicit ReadoutInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    const auto* label = static_cast<const QLabel*>(widget());
    if (t == QAccessible::Name)
      return label->property(kReadoutCaption).toString() + QStringLiteral(": ") + label->text().simplified();
    if (t == QAccessible::Value) return label->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* ReadoutFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QLabel")) return nullptr;
  auto* label = qobject_cast<QLabel*>(object);
  if (!label || !label->property(kReadoutCaption).isValid()) return nullptr;
  return new ReadoutInterface(label);
}

}  // namespace

void UseReadoutNames() { QAccessible::installFactory(&ReadoutFactory); }

void NameReadout(QWidget* label, const QString& caption) {
  UseReadoutNames();
  if (!label) return;
  label->setProperty(kReadoutCaption, caption);
  // Qt made an interface for the label as its first text was set: it goes, so the next
  // question gets the caption.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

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

void DescribeControls(QWidget* root, std::span<const SpokenName> descriptions) {
  if (!root) return;
  for (const SpokenName& d : descriptions)
    if (QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(d.control)))
      w->setAccessibleDescription(QString::fromLatin1(d.name));
}

void RetitleFrame(QGroupBox* frame, const QString& title) {
  if (!frame) return;
  if (frame->accessibleName() == SpokenCaption(frame->title())) frame->setAccessibleName(SpokenCaption(title));
  frame->setTitle(title);
}

}  // namespace corvane
