#pragma once
// Holds a window's repaints to at most one per frame. Its widgets mark what changed as
// usual; what changes again within the same frame is painted once, at the start of the
// next one. A collection changes its boxes, lamps and chart on every pass, far more
// often than a screen shows them or an eye follows, and painting each change would
// cost most of the program's time on the bench.
//
// Frames are timed on the program's clock, so a fake clock (whose sleeps are instant)
// sees the painting a pass would cost at its time. A held frame is released by a timer
// and also checked each time the event loop wakes, which is where a fake clock's time
// shows.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace corvane {

class Clock;

class RepaintPacer : public QObject {
 public:
  // Frames are timed on `clock` (not owned; a steady clock of the pacer's own when null).
  RepaintPacer(QWidget* window, int frameMs, const Clock* clock = nullptr);
  ~RepaintPacer() override;

  int frameMs() const { return frameMs_; }

  // Runs `work` just before each frame is painted, in the order added, for as long as
  // `owner` lives. What it marks for repainting is painted in that frame.
  void addBeforeFrame(QObject* owner, std::function<void()> work);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::int64_t nowMs() const;
  void checkHeldFrame();
  void paintHeldFrame();
  void runBeforeFrame();

  QWidget* window_;
  int frameMs_;
  const Clock* clock_;
  std::unique_ptr<Clock> ownClock_;
  std::optional<std::int64_t> lastPaintMs_;  // none before the first paint
  bool releasing_ = false;
  struct BeforeFrame {
    QPointer<QObject> owner;
    std::function<void()> work;
  };
  std::vector<BeforeFrame> beforeFrame_;
  std::vector<BeforeFrame> addedWhileRunning_;
  bool runningBeforeFrame_ = false;
  QTimer held_;
};

// The frame the panel paints at: 30 frames a second, or the screen's own rate where
// that is lower.
int PanelFrameMs(const QWidget* window);

// The same for a screen of `refreshHz` (0 when it is not known).
int FrameMsForRefreshRate(double refreshHz);

}  // namespace corvane
