#pragma once
// Shows one image of the program state (the chart's graph or label picture) at its
// top-left corner; an image larger than the widget holds its device pixels and fills it. It draws nothing of its own: update() asks for a repaint, which Qt
// coalesces with any other pending one.
#include <QImage>
#include <QWidget>
#include <functional>

namespace corvane {

class RasterPicture : public QWidget {
  Q_OBJECT
 public:
  // `beforePaint` (if any) runs at the start of every paint.
  RasterPicture(const QImage& image, bool opaque, QWidget* parent, std::function<void()> beforePaint = {});

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage& image_;
  std::function<void()> beforePaint_;
};

}  // namespace corvane
