// A lamp's colour change repaints the lamp alone, not the frame it sits in; setting the
// colour it already has paints nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QMap>
#include <functional>

#include "core/ControlSurface.h"
#include "ui/Lamp.h"
#include "ui/WidgetControlSurface.h"

namespace corvane::test {
namespace {

class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints[o->objectName()];
    return false;
  }
  QMap<QString, int> paints;
};

struct ShownForm {
  ShownForm() {
    root.resize(300, 200);
    frame = new QGroupBox(QStringLiteral("Frame"), &root);
    frame->setObjectName(QStringLiteral("fra"));
    frame->setGeometry(0, 0, 200, 150);
    lamp = new Lamp(frame, Lamp::Shape::Circle);
    lamp->setObjectName(QStringLiteral("shp"));
    lamp->setGeometry(50, 50, 13, 13);
    root.show();
    settle();
    qApp->installEventFilter(&counter);
  }
  ~ShownForm() { qApp->removeEventFilter(&counter); }
  void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  int paintsAfter(const std::function<void()>& change, const QString& name) {
    settle();
    counter.paints.clear();
    change();
    settle();
    return counter.paints.value(name);
  }

  QWidget root;
  QGroupBox* frame;
  Lamp* lamp;
  WidgetControlSurface surface{&root};
  PaintCounter counter;
};

TEST(LampRepaint, LampChangeRepaintsTheLampNotItsFrame) {
  ShownForm f;
  f.counter.paints.clear();
  EXPECT_EQ(f.paintsAfter([&] { f.surface.setLampColour(QStringLiteral("shp"), 10); }, QStringLiteral("shp")), 1);
  EXPECT_EQ(f.counter.paints.value(QStringLiteral("fra")), 0);
  EXPECT_EQ(f.paintsAfter([&] { f.surface.setLampColour(QStringLiteral("shp"), 10); }, QStringLiteral("shp")), 0);
  // A round lamp's corners show the frame's colour; its middle the lamp's.
  const QImage image = f.lamp->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), f.frame->palette().color(f.frame->backgroundRole()));
  EXPECT_EQ(image.pixelColor(6, 6), palette::colour(10));
}

}  // namespace
}  // namespace corvane::test
