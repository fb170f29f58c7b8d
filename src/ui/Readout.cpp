#include "ui/Readout.h"

#include <QLineEdit>
#include <QWidget>

namespace corvane {

namespace {
constexpr char kReadout[] = "corvaneReadout";
}  // namespace

bool IsReadout(const QWidget* control) { return control && control->property(kReadout).toBool(); }

void PrepareReadout(QWidget* control) {
  if (!control) return;
  if (qobject_cast<QLineEdit*>(control)) {
    // The box's face keeps its base colour (the style paints it); only what lies
    // outside the rounded frame is filled, in the window colour the container shows.
    control->setBackgroundRole(QPalette::Window);
    control->setForegroundRole(QPalette::Text);
  }
  control->setAutoFillBackground(true);
  control->setProperty(kReadout, true);
  QFont font = control->font();
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  control->setFont(font);
}

}  // namespace corvane
