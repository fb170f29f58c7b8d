#include "ui/RepaintPacer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Clock.h"

namespace corvane {

RepaintPacer::RepaintPacer(QWidget* window, int frameMs, const Clock* clock)
    : QObject(window), window_(window), frameMs_(std::max(1, frameMs)), clock_(clock) {
  if (!clock_) {
    ownClock_ = std::make_unique<SteadyClock>();
    clock_ = ownClock_.get();
  }
  held_.setSingleShot(true);
  held_.setTimerType(Qt::PreciseTimer);
  connect(&held_, &QTimer::timeout, this, &RepaintPacer::paintHeldFrame);
  if (auto* loop = QAbstractEventDispatcher::instance())
    connect(loop, &QAbstractEventDispatcher::awake, this, &RepaintPacer::checkHeldFrame);
  if (window_) window_->installEventFilter(this);
}

RepaintPacer::~RepaintPacer() = default;

std::int64_t RepaintPacer::nowMs() const { return clock_->nowMs(); }

// The widgets' repaint manager asks its window for a repaint with one update request
// and asks no more until that request has been served, so a request held here keeps
// every later change waiting for it too: all of them are painted by the one request
// sent when the frame is over.
bool RepaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::UpdateRequest || releasing_) return false;
  const std::int64_t now = nowMs();
  if (!lastPaintMs_ || now - *lastPaintMs_ >= frameMs_ || now < *lastPaintMs_) {
    lastPaintMs_ = now;
    runBeforeFrame();
    return false;
  }
  if (!held_.isActive()) held_.start(static_cast<int>(frameMs_ - (now - *lastPaintMs_)));
  return true;
}

// The event loop woke (events are about to run): a held frame the clock has reached is
// painted now rather than when the timer, which counts real time, runs out.
void RepaintPacer::checkHeldFrame() {
  if (!held_.isActive() || !lastPaintMs_) return;
  const std::int64_t now = nowMs();
  if (now - *lastPaintMs_ < frameMs_ && now >= *lastPaintMs_) return;
  held_.stop();
  paintHeldFrame();
}

void RepaintPacer::paintHeldFrame() {
  if (!window_) return;
  lastPaintMs_ = nowMs();
  runBeforeFrame();
  releasing_ = true;
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
  releasing_ = false;
}

void RepaintPacer::addBeforeFrame(QObject* owner, std::function<void()> work) {
  if (!owner || !work) return;
  // Work added by work that is running joins once the running work is done.
  (runningBeforeFrame_ ? addedWhileRunning_ : beforeFrame_).push_back({owner, std::move(work)});
}

void RepaintPacer::runBeforeFrame() {
  std::erase_if(beforeFrame_, [](const BeforeFrame& b) { return b.owner.isNull(); });
  runningBeforeFrame_ = true;
  for (const BeforeFrame& b : beforeFrame_)
    if (b.owner) b.work();
  runningBeforeFrame_ = false;
  for (BeforeFrame& b : addedWhileRunning_) beforeFrame_.push_back(std::move(b));
  addedWhileRunning_.clear();
}

int PanelFrameMs(const QWidget* window) {
  const QScreen* screen = window ? window->screen() : nullptr;
  return FrameMsForRefreshRate(screen ? screen->refreshRate() : 0.0);
}

int FrameMsForRefreshRate(double refreshHz) {
  constexpr int kFrameMs = 33;  // 30 frames a second
  if (refreshHz > 0 && 1000.0 / refreshHz > kFrameMs) return static_cast<int>(std::ceil(1000.0 / refreshHz));
  return kFrameMs;
}

}  // namespace corvane
