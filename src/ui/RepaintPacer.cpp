#include "ui/RepaintPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane {

RepaintPacer::RepaintPacer(QWidget* window, int frameMs, std::function<std::int64_t()> nowMs)
    : QObject(window), window_(window), frameMs_(std::max(1, frameMs)), nowMs_(std::move(nowMs)) {
  if (!nowMs_) {
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    nowMs_ = [steady] { return steady->elapsed(); };
  }
  held_.setSingleShot(true);
  held_.setTimerType(Qt::PreciseTimer);
  connect(&held_, &QTimer::timeout, this, &RepaintPacer::paintHeldFrame);
  if (window_) window_->installEventFilter(this);
}

// The widgets' repaint manager asks its window for a repaint with one update request
// and asks no more until that request has been served, so a request held here keeps
// every later change waiting for it too: all of them are painted by the one request
// sent when the frame is over.
bool RepaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::UpdateRequest || releasing_) return false;
  const std::int64_t now = nowMs_();
  if (!lastPaintMs_ || now - *lastPaintMs_ >= frameMs_ || now < *lastPaintMs_) {
    lastPaintMs_ = now;
    return false;
  }
  if (!held_.isActive()) held_.start(static_cast<int>(frameMs_ - (now - *lastPaintMs_)));
  return true;
}

void RepaintPacer::paintHeldFrame() {
  if (!window_) return;
  lastPaintMs_ = nowMs_();
  releasing_ = true;
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
  releasing_ = false;
}

int PanelFrameMs(const QWidget* window) {
  constexpr int kFrameMs = 33;  // 30 frames a second
  const QScreen* screen = window ? window->screen() : nullptr;
  const double rate = screen ? screen->refreshRate() : 0.0;
  if (rate > 0 && 1000.0 / rate > kFrameMs) return static_cast<int>(std::ceil(1000.0 / rate));
  return kFrameMs;
}

}  // namespace corvane
