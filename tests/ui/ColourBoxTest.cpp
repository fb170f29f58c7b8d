// The light-level swatch: a framed box whose colour, set through the control surface,
// is painted directly. Setting it changes no palette, and the box shows the colour
// inside its frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "ui/ColourBox.h"
#include "ui/WidgetControlSurface.h"

namespace corvane::test {
namespace {

class EventCounter : public QObject {
 public:
  explicit EventCounter(QEvent::Type type) : type_(type) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_) ++count;
    return false;
  }
  int count = 0;

 private:
  QEvent::Type type_;
};

TEST(ColourBox, ColourSetThroughTheSurfaceIsPaintedWithoutAPaletteChange) {
  QWidget window;
  window.resize(200, 120);
  auto* box = new ColourBox(Qt::black, &window);
  box->setObjectName(QStringLiteral("Picture3"));
  box->setGeometry(20, 20, 80, 60);
  WidgetControlSurface surface(&window);
  window.show();
  QApplication::processEvents();
  EventCounter paletteChanges(QEvent::PaletteChange), paints(QEvent::Paint);
  box->installEventFilter(&paletteChanges);
  box->installEventFilter(&paints);

  const QColor colours[] = {QColor(25, 0, 0), QColor(250, 0, 0), QColor(0, 0, 0)};
  for (const QColor& colour : colours) {
    surface.setBackColour(QStringLiteral("Picture3"), colour);
    EXPECT_EQ(surface.backColour(QStringLiteral("Picture3")), colour);
    QApplication::processEvents();
    const QImage shown = box->grab().toImage();
    EXPECT_EQ(shown.pixelColor(40, 30), colour);  // inside the frame
  }
  EXPECT_EQ(paletteChanges.count, 0);

  // The same colour again repaints nothing.
  const int before = paints.count;
  surface.setBackColour(QStringLiteral("Picture3"), colours[2]);
  QApplication::processEvents();
  EXPECT_EQ(paints.count, before);
}

// The box looks like the framed label with a palette background it replaces: the same
// pixels, frame and fill, at a few sizes and colours.
TEST(ColourBox, LooksLikeAFramedLabelFilledThroughThePalette) {
  for (const QSize size : {QSize(80, 60), QSize(105, 129), QSize(3, 3)}) {
    for (const QColor colour : {QColor(0, 0, 0), QColor(250, 0, 0), QColor(12, 200, 99)}) {
      QLabel label;
      label.setFrameShape(QFrame::Box);
      label.setAutoFillBackground(true);
      QPalette pal = label.palette();
      pal.setColor(QPalette::Window, colour);
      label.setPalette(pal);
      label.resize(size);
      ColourBox box(colour);
      box.resize(size);
      EXPECT_EQ(box.grab().toImage(), label.grab().toImage()) << size.width() << "x" << size.height();
    }
  }
}

}  // namespace
}  // namespace corvane::test
