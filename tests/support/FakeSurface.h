/*
 * Keeps the state of named controls in hash tables, with no widgets behind them. The text table
 * doubles as the list of controls that exist: declaring a control enters its name there, and every
 * setter drops a write to a name that is not in it. A control must therefore be declared before
 * anything is set on it. Getters never fail, but answer with a default for whatever was not
 * written.
 */
#pragma once
// A small non-visual form of named controls, for logic tests below the forms.
#include <QHash>

#include "core/ControlSurface.h"

namespace corvane::test {

class FakeSurface : public ControlSurface {
 public:
  // Only declared controls exist; others are ignored like on a form that lacks them.
  void add(const QString& name, const QString& text = {}) { texts[name] = text; }
  void addRegisterRows(int rows = 9);  // txtRegHex_i, txtRegRd_i, ShpIndrd_i, ShpIndwr_i, ...

  bool hasControl(const QString& name) const override { return texts.contains(name); }
  QString text(const QString& name) const override { return texts.value(name); }
  void setText(const QString& name, const QString& text) override {
    if (texts.contains(name)) texts[name] = text;
  }
  int lampColour(const QString& name) const override { return lamps.value(name, 0); }
  void setLampColour(const QString& name, int index) override {
    if (texts.contains(name)) lamps[name] = index;
  }
  QColor backColour(const QString& name) const override { return backs.value(name); }
  void setBackColour(const QString& name, const QColor& c) override {
    if (texts.contains(name)) backs[name] = c;
  }
  QColor foreColour(const QString& name) const override { return fores.value(name); }
  void setForeColour(const QString& name, const QColor& c) override {
    if (texts.contains(name)) fores[name] = c;
  }
  // Controls start visible, as on a form. An undeclared name also reads as visible, so this does
  // not show that a control exists.
  bool isVisible(const QString& name) const override { return visible.value(name, true); }
  void setVisible(const QString& name, bool v) override {
    if (texts.contains(name)) visible[name] = v;
  }
  bool isChecked(const QString& name) const override { return checked.value(name, false); }
  void setChecked(const QString& name, bool c) override {
    if (texts.contains(name)) checked[name] = c;
  }

  QHash<QString, QString> texts;
  QHash<QString, int> lamps;
  QHash<QString, QColor> backs, fores;
  QHash<QString, bool> visible, checked;
};

// The default of 9 rows gives indexes 0 to 8. The read-back fields start as XX, which is not a hex
// value, so a field that was never filled stands out.
inline void FakeSurface::addRegisterRows(int rows) {
  for (int i = 0; i < rows; ++i) {
    add(arrayName(QStringLiteral("txtRegHex"), i), QStringLiteral("00"));
    add(arrayName(QStringLiteral("txtRegRd"), i), QStringLiteral("XX"));
    add(arrayName(QStringLiteral("ShpIndrd"), i));
    add(arrayName(QStringLiteral("ShpIndwr"), i));
  }
  // These need no starting text; they are declared so that writes to them are kept.
  for (const char* n : {"ShpAttach", "Shp_USB_Transfer", "Shp_USB_Info", "Shp_USB_Init", "LblCommTest", "OptMode_2", "Picture3"})
    add(QString::fromLatin1(n));
}

}  // namespace corvane::test
