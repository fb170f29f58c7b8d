#pragma once
// A form without widgets: named texts, colours, visibility and checked states that
// exist as soon as they are set. Serves where a routine paints "its form" but no
// window is shown (the script engine run from a terminal).
#include <QHash>

#include "core/ControlSurface.h"

namespace corvane {

class NamedControls : public ControlSurface {
 public:
  bool hasControl(const QString& name) const override { return texts_.contains(name); }
  QString text(const QString& name) const override { return texts_.value(name); }
  void setText(const QString& name, const QString& text) override { texts_[name] = text; }
  int lampColour(const QString& name) const override { return lamps_.value(name, 0); }
  void setLampColour(const QString& name, int index) override { lamps_[name] = index; }
  QColor backColour(const QString& name) const override { return backs_.value(name); }
  void setBackColour(const QString& name, const QColor& c) override { backs_[name] = c; }
  QColor foreColour(const QString& name) const override { return fores_.value(name); }
  void setForeColour(const QString& name, const QColor& c) override { fores_[name] = c; }
  bool isVisible(const QString& name) const override { return visible_.value(name, true); }
  void setVisible(const QString& name, bool v) override { visible_[name] = v; }
  bool isChecked(const QString& name) const override { return checked_.value(name, false); }
  void setChecked(const QString& name, bool c) override { checked_[name] = c; }

 private:
  QHash<QString, QString> texts_;
  QHash<QString, int> lamps_;
  QHash<QString, QColor> backs_, fores_;
  QHash<QString, bool> visible_, checked_;
};

}  // namespace corvane
