#include "ui/Readout.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>
#include <QWidget>

namespace corvane {

namespace {
constexpr char kReadout[] = "corvaneReadout";
constexpr char kFaceKept[] = "corvaneReadoutFaceKept";

// The application's style for readout boxes, with each box's face (its panel and frame
// over the window colour the box fills itself with) drawn once per look and copied
// after. Only a look that copies pixel for pixel is kept: a solid fill behind, whole
// device pixels; any other is drawn by the style as usual.
class ReadoutStyle : public QProxyStyle {
 public:
  explicit ReadoutStyle(const QString& key) : QProxyStyle(key) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_PanelLineEdit || !widget || !widget->property(kFaceKept).toBool() || !keepable(option, painter, widget)) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const QColor behind = widget->palette().brush(widget->backgroundRole()).color();
    const qreal ratio = painter->device()->devicePixelRatio();
    const Look look{option->rect.size(),
                    static_cast<int>(option->state),
                    option->palette.cacheKey(),
                    static_cast<int>(option->direction),
                    frame ? frame->lineWidth : -1,
                    frame ? frame->midLineWidth : -1,
                    behind.rgba(),
                    static_cast<int>(ratio)};
    auto found = faces_.constFind(look);
    if (found == faces_.constEnd()) {
      if (faces_.size() > 64) faces_.clear();
      found = faces_.insert(look, face(*option, frame, behind, ratio, widget));
    }
    painter->drawPixmap(option->rect.topLeft(), *found);
  }

 private:
  // The face drawn by the style as the box would draw it: over its own fill.
  QPixmap face(const QStyleOption& option, const QStyleOptionFrame* frame, const QColor& behind, qreal ratio,
               const QWidget* widget) const {
    // Drawn in the format of the screen's backing store; every pixel opaque, so it is
    // kept without an alpha channel and copied without blending.
    QImage out(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(behind);
    {
      QPainter painter(&out);
      drawPanel(option, frame, painter, widget);
    }
    return QPixmap::fromImage(out.convertToFormat(QImage::Format_RGB32));
  }

  void drawPanel(const QStyleOption& option, const QStyleOptionFrame* frame, QPainter& painter, const QWidget* widget) const {
    if (frame) {
      QStyleOptionFrame at(*frame);
      at.rect.moveTopLeft(QPoint(0, 0));
      QProxyStyle::drawPrimitive(PE_PanelLineEdit, &at, &painter, widget);
    } else {
      QStyleOption at(option);
      at.rect.moveTopLeft(QPoint(0, 0));
      QProxyStyle::drawPrimitive(PE_PanelLineEdit, &at, &painter, widget);
    }
  }

  static bool keepable(const QStyleOption* option, const QPainter* painter, const QWidget* widget) {
    const qreal ratio = painter->device()->devicePixelRatio();
    const QBrush behind = widget->palette().brush(widget->backgroundRole());
    return widget->autoFillBackground() && behind.style() == Qt::SolidPattern && behind.color().alpha() == 255 &&
           ratio == static_cast<int>(ratio) && painter->transform().type() <= QTransform::TxTranslate &&
           painter->transform().dx() == static_cast<int>(painter->transform().dx()) &&
           painter->transform().dy() == static_cast<int>(painter->transform().dy()) && painter->opacity() == 1.0 &&
           painter->compositionMode() == QPainter::CompositionMode_SourceOver && option->rect.isValid();
  }

  // What a face depends on.
  struct Look {
    QSize size;
    int state;
    qint64 palette;
    int direction;
    int lineWidth;
    int midLineWidth;
    QRgb behind;
    int ratio;
    bool operator==(const Look&) const = default;
  };
  friend size_t qHash(const Look& l, size_t seed = 0) {
    return qHashMulti(seed, l.size.width(), l.size.height(), l.state, l.palette, l.direction, l.lineWidth,
                      l.midLineWidth, l.behind, l.ratio);
  }

  mutable QHash<Look, QPixmap> faces_;
};

// One for every readout box, made for the application's style of the time.
QStyle* readoutStyle() {
  static QPointer<ReadoutStyle> style;
  if (!style) {
    style = new ReadoutStyle(QApplication::style()->name());
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

bool IsReadout(const QWidget* control) { return control && control->property(kReadout).toBool(); }

void KeepReadoutFace(QWidget* control, bool keep) {
  if (qobject_cast<QLineEdit*>(control)) control->setProperty(kFaceKept, keep);
  if (control) control->update();
}

void PrepareReadout(QWidget* control) {
  if (!control) return;
  if (qobject_cast<QLineEdit*>(control)) {
    // The box's face keeps its base colour (the style paints it); only what lies
    // outside the rounded frame is filled, in the window colour the container shows.
    control->setBackgroundRole(QPalette::Window);
    control->setForegroundRole(QPalette::Text);
    control->setStyle(readoutStyle());
    control->setProperty(kFaceKept, true);
  }
  control->setAutoFillBackground(true);
  control->setProperty(kReadout, true);
  QFont font = control->font();
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  control->setFont(font);
}

}  // namespace corvane
