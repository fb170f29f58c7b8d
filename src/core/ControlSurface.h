#pragma once
// The form whose controls the board link paints (`CurrentForm`): lamps, the "Fail"
// label, register-row boxes. Controls are found by name; a member of a control array
// is named after the array with "_" and its index ("txtRegHex_3"). A name the form
// does not carry is ignored on write and reads as empty / 0 / false.
#include <QColor>
#include <QString>

namespace corvane {

// 16-colour palette indices used by lamps and indicator shapes.
namespace palette {
constexpr int Black = 0;
constexpr int Green = 2;
constexpr int LightGreen = 10;
constexpr int LightRed = 12;
QColor colour(int index);  // the palette's RGB for an index 0..15
}  // namespace palette

class ControlSurface {
 public:
  virtual ~ControlSurface() = default;
  virtual bool hasControl(const QString& name) const = 0;
  virtual QString text(const QString& name) const = 0;
  virtual void setText(const QString& name, const QString& text) = 0;
  // Lamps: fill colour as a palette index.
  virtual int lampColour(const QString& name) const = 0;
  virtual void setLampColour(const QString& name, int paletteIndex) = 0;
  virtual QColor backColour(const QString& name) const = 0;
  virtual void setBackColour(const QString& name, const QColor& colour) = 0;
  virtual QColor foreColour(const QString& name) const = 0;
  virtual void setForeColour(const QString& name, const QColor& colour) = 0;
  virtual bool isVisible(const QString& name) const = 0;
  virtual void setVisible(const QString& name, bool visible) = 0;
  virtual bool isChecked(const QString& name) const = 0;
  // Sets the checked state without running the control's handler.
  virtual void setChecked(const QString& name, bool checked) = 0;
};

inline QString arrayName(const QString& array, int index) {
  return array + QLatin1Char('_') + QString::number(index);
}

}  // namespace corvane
