// The two programs the collection loop's CPU is held against, run by tools/bench.sh in
// turns with the real loop:
//   loop_reference floor PASSES PERIOD_MS SLEEPS_PER_PASS
//     only the pass's sleeps: per pass, a wait to 3 ms before the pass's deadline (as
//     the loop's pacing waits), then its 1 ms sleeps (SLEEPS_PER_PASS less the pacing
//     wait, spread evenly over the passes). PERIOD_MS (a fraction allowed) is the real
//     loop's own period, measured beside it, so both run as many passes a second.
//   loop_reference widgets PASSES PERIOD_MS SLEEPS_PER_PASS
//     the same sleeps in a bare Qt Widgets program that lets events run once a pass
//     and repaints a widget of the chart's size (404 x 304) at 30 frames a second.
//   loop_reference blit PASSES PERIOD_MS SLEEPS_PER_PASS
//     the same, showing a chart-sized picture drawn once and blitted at every frame, as
//     a bare program showing a chart does.
// Prints "cpu_percent X" and "cpu_us_per_pass Y".
#include "../ProcessCpu.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// A chart-sized area with a grid and a trace, drawn whole at every paint.
class ChartArea : public QWidget {
 public:
  ChartArea() { setFixedSize(404, 304); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::darkGreen);
    for (int x = 0; x < width(); x += 40) painter.drawLine(x, 0, x, height());
    for (int y = 0; y < height(); y += 30) painter.drawLine(0, y, width(), y);
    painter.setPen(Qt::red);
    for (int x = 1; x < width(); ++x) painter.drawLine(x - 1, (x * 7 + frame_) % height(), x, (x * 7 + 7 + frame_) % height());
    ++frame_;
  }

 private:
  int frame_ = 0;
};

// A chart-sized picture drawn once, in the screen's image format, copied whole to the
// window at every paint.
class ChartPicture : public QWidget {
 public:
  ChartPicture() : picture_(404, 304, QImage::Format_ARGB32_Premultiplied) {
    setFixedSize(picture_.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
    picture_.fill(Qt::white);
    QPainter painter(&picture_);
    painter.setPen(Qt::black);
    for (int x = 40; x < width(); x += 40) painter.drawLine(x, 0, x, height());
    for (int y = height() - 1; y >= 0; y -= 30) painter.drawLine(0, y, width(), y);
    painter.setPen(Qt::red);
    for (int x = 1; x < width(); ++x) painter.drawLine(x - 1, (x * 7) % height(), x, (x * 7 + 7) % height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
};

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const bool floor = argc == 5 && std::strcmp(argv[1], "floor") == 0;
  const bool blit = argc == 5 && std::strcmp(argv[1], "blit") == 0;
  if (argc != 5 || (!floor && !blit && std::strcmp(argv[1], "widgets") != 0)) {
    std::fprintf(stderr, "usage: %s floor|widgets|blit PASSES PERIOD_MS SLEEPS_PER_PASS\n", argv[0]);
    return 2;
  }
  const bool widgets = !floor;
  const int passes = std::atoi(argv[2]);
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(std::max(0.1, std::atof(argv[3]))));
  const double extraSleeps = std::max(0.0, std::atof(argv[4]) - 1.0);  // less the pacing wait
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QWidget> chart;
  if (widgets) {
    app = std::make_unique<QApplication>(argc, argv);
    if (blit)
      chart = std::make_unique<ChartPicture>();
    else
      chart = std::make_unique<ChartArea>();
    chart->show();
    // Under an X server the window is mapped some time after it is shown.
    const auto shownBy = Clock::now() + std::chrono::seconds(2);
    do QCoreApplication::processEvents();
    while (!(chart->windowHandle() && chart->windowHandle()->isExposed()) && Clock::now() < shownBy);
  }
  const auto frame = std::chrono::milliseconds(33);
  auto lastFrame = Clock::now();
  double owed = 0;
  const double cpuStart = ProcessCpuUs();
  const auto wallStart = Clock::now();
  auto deadline = wallStart;
  for (int pass = 0; pass < passes; ++pass) {
    deadline += period;
    std::this_thread::sleep_until(deadline - std::chrono::milliseconds(3));
    for (owed += extraSleeps; owed >= 1.0; owed -= 1.0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (widgets) {
      if (Clock::now() - lastFrame >= frame) {
        lastFrame = Clock::now();
        chart->update();
      }
      QCoreApplication::processEvents();
    }
  }
  const double wall = std::chrono::duration<double, std::micro>(Clock::now() - wallStart).count();
  const double cpu = ProcessCpuUs() - cpuStart;
  std::printf("cpu_percent %.4f\ncpu_us_per_pass %.2f\n", 100.0 * cpu / wall, cpu / passes);
  return 0;
}
