#include "ui/Lamp.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include "core/ControlSurface.h"

namespace corvane {

namespace {

// The colour names, made once: a lamp that flips on every pass shares them.
const std::array<QString, 16>& colourNames() {
  static const std::array<QString, 16> names = [] {
    static const char* const words[16] = {"black",      "dark blue",   "green",       "dark cyan",
                                          "dark red",   "dark magenta", "dark yellow", "light grey",
                                          "grey",       "light blue",  "light green", "light cyan",
                                          "light red",  "light magenta", "light yellow", "white"};
    std::array<QString, 16> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = QString::fromLatin1(words[i]);
    return out;
  }();
  return names;
}

}  // namespace

QString ColourName(int index) { return colourNames()[index >= 0 && index < 16 ? static_cast<std::size_t>(index) : 0]; }

namespace {

// What assistive technology reads for a lamp: its description as the colour stands now.
class LampInterface : public QAccessibleWidget {
 public:
  // A picture, as screen readers know one: the bridge reads an "indicator" out as unknown.
  explicit LampInterface(Lamp* lamp) : QAccessibleWidget(lamp, QAccessible::Graphic) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) return static_cast<const Lamp*>(widget())->description();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* lampInterface(const QString&, QObject* object) {
  auto* lamp = qobject_cast<Lamp*>(object);
  return lamp ? new LampInterface(lamp) : nullptr;
}

}  // namespace

Lamp::Lamp(QWidget* parent, Shape shape) : QWidget(parent), shape_(shape) {
  static const bool interfaceInstalled = [] {
    QAccessible::installFactory(&lampInterface);
    return true;
  }();
  (void)interfaceInstalled;
  setMinimumSize(8, 8);
  // The lamp paints every pixel of its rectangle (a round lamp's corners in its
  // container's background colour), so a colour change repaints the lamp alone and
  // not the frame or window behind it.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  describe();
}

void Lamp::setColourIndex(int index) {
  if (colourIndex_ == index) return;
  colourIndex_ = index;
  describe();
  // A repaint already asked for paints the colour as it is then.
  if (!paintPending_) {
    paintPending_ = true;
    update();
  }
  emit colourChanged(index);
}

void Lamp::setMeanings(std::initializer_list<LampMeaning> meanings) {
  for (std::size_t i = 0; i < descriptions_.size(); ++i) {
    descriptions_[i] = ColourName(static_cast<int>(i));
    for (const LampMeaning& m : meanings)
      if (m.colour == static_cast<int>(i)) descriptions_[i] = QString::fromUtf8(m.meaning) + QStringLiteral(", ") + ColourName(m.colour);
  }
  hasMeanings_ = meanings.size() > 0;
  describe();
}

QString Lamp::description() const {
  const auto slot = static_cast<std::size_t>(colourIndex_ >= 0 && colourIndex_ < 16 ? colourIndex_ : 0);
  return hasMeanings_ && colourIndex_ == static_cast<int>(slot) ? descriptions_[slot] : ColourName(colourIndex_);
}

// Assistive technology is told the description changed only while one is listening: a
// collection flips lamps on every transfer.
void Lamp::describe() {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}

void DescribeLinkLamps(QWidget* root) {
  if (!root) return;
  const auto lamp = [root](const char* name) { return root->findChild<Lamp*>(QString::fromLatin1(name)); };
  using namespace palette;
  // Black until the link first paints it (a form that opens before the next transfer).
  if (Lamp* l = lamp("ShpAttach"))
    l->setMeanings({{LightGreen, "attached"},
                    {LightRed, "not attached or failed"},
                    {Black, "not known until the next transfer"}});
  if (Lamp* l = lamp("Shp_USB_Init"))
    l->setMeanings({{LightGreen, "library ready"}, {LightRed, "library failed"}, {Black, "library not started"}});
  if (Lamp* l = lamp("Shp_USB_Info"))
    l->setMeanings({{LightGreen, "device information read"},
                    {LightRed, "device information failed"},
                    {Black, "no device information"}});
  if (Lamp* l = lamp("Shp_USB_Transfer"))
    l->setMeanings({{LightGreen, "last read good"}, {LightRed, "last read failed"}, {Black, "no read"}});
}

void Lamp::paintEvent(QPaintEvent*) {
  paintPending_ = false;
  const QWidget* under = parentWidget();
  const QColor underColour = under ? under->palette().color(under->backgroundRole()) : palette().color(QPalette::Window);
  const qreal ratio = devicePixelRatioF();
  if (picturesSize_ != size() || picturesRatio_ != ratio || picturesUnder_ != underColour.rgba()) {
    pictures_.fill(QPixmap());
    picturesSize_ = size();
    picturesRatio_ = ratio;
    picturesUnder_ = underColour.rgba();
  }
  const int slot = colourIndex_ >= 0 && colourIndex_ < 16 ? colourIndex_ : 0;  // outside the palette: black
  QPixmap& picture = pictures_[static_cast<std::size_t>(slot)];
  if (picture.isNull()) {
    picture = QPixmap((QSizeF(size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(underColour);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, shape_ == Shape::Circle);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(palette::colour(slot));
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (shape_ == Shape::Circle)
      painter.drawEllipse(r);
    else
      painter.drawRect(r);
  }
  QPainter(this).drawPixmap(0, 0, picture);
}

}  // namespace corvane
