#pragma once
// Holds a window's repaints to at most one per frame. Its widgets mark what changed as
// usual; what changes again within the same frame is painted once, at the start of the
// next one. A collection changes its boxes, lamps and chart on every pass, far more
// often than a screen shows them or an eye follows, and painting each change would
// cost most of the program's time on the bench.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace corvane {

class RepaintPacer : public QObject {
 public:
  // `nowMs` is the time on a steady clock in milliseconds (a steady clock of its own
  // when empty).
  RepaintPacer(QWidget* window, int frameMs, std::function<std::int64_t()> nowMs = {});

  int frameMs() const { return frameMs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void paintHeldFrame();

  QWidget* window_;
  int frameMs_;
  std::function<std::int64_t()> nowMs_;
  std::optional<std::int64_t> lastPaintMs_;  // none before the first paint
  bool releasing_ = false;
  QTimer held_;
};

// The frame the panel paints at: 30 frames a second, or the screen's own rate where
// that is lower.
int PanelFrameMs(const QWidget* window);

}  // namespace corvane
