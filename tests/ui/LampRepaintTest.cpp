// A lamp's colour change repaints the lamp alone, not the frame it sits in; setting the
// colour it already has paints nothing. A readout box's new value repaints the box alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <functional>

#include "core/ControlSurface.h"
#include "ui/Lamp.h"
#include "ui/Readout.h"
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
    root.setObjectName(QStringLiteral("form"));
    root.resize(300, 200);
    frame = new QGroupBox(QStringLiteral("Frame"), &root);
    frame->setObjectName(QStringLiteral("fra"));
    frame->setGeometry(0, 0, 200, 150);
    lamp = new Lamp(frame, Lamp::Shape::Circle);
    lamp->setObjectName(QStringLiteral("shp"));
    lamp->setGeometry(50, 50, 13, 13);
    box = new QLineEdit(&root);
    box->setObjectName(QStringLiteral("txt"));
    box->setGeometry(210, 20, 80, 22);
    PrepareReadout(box);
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
  QLineEdit* box;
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

  // Flipping between colours, as on every transfer, always shows the current one; a
  // new colour under the lamp reaches its corners.
  for (const int colour : {12, 10, 12, 0}) {
    f.surface.setLampColour(QStringLiteral("shp"), colour);
    EXPECT_EQ(f.lamp->grab().toImage().pixelColor(6, 6), palette::colour(colour)) << colour;
  }
  f.surface.setBackColour(QStringLiteral("fra"), QColor(0, 0, 128));
  EXPECT_EQ(f.lamp->grab().toImage().pixelColor(0, 0), QColor(0, 0, 128));
}

TEST(LampRepaint, ReadoutBoxRepaintsItselfAloneWithTheLookOfABox) {
  ShownForm f;
  QLineEdit plain(QStringLiteral("1234"));
  plain.resize(f.box->size());
  f.box->setText(QStringLiteral("1234"));
  // Inside the frame the box looks like any other box; outside it, the window's colour.
  const QImage readout = f.box->grab().toImage();
  const QImage box = plain.grab().toImage();
  const QPoint middle(f.box->width() / 2, f.box->height() / 2);
  EXPECT_EQ(readout.pixelColor(middle), box.pixelColor(middle));
  EXPECT_EQ(readout.pixelColor(0, 0), f.root.palette().color(QPalette::Window));
  EXPECT_EQ(f.paintsAfter([&] { f.surface.setText(QStringLiteral("txt"), QStringLiteral("5678")); }, QStringLiteral("txt")), 1);
  EXPECT_EQ(f.counter.paints.value(QStringLiteral("form")), 0);  // not the form behind it
}

}  // namespace
}  // namespace corvane::test
