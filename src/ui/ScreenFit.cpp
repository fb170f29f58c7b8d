/*
 * Shrinks and moves a window so that its frame fits the screen's available area. KeepInsideScreen
 * attaches a watch to the window, which acts once after a show, when the frame's margins can be
 * measured. The watch cuts the size with SizeWithin first and then positions the result with
 * PlaceWithin, since the position depends on the final size.
 */
#include "ui/ScreenFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace corvane {

// With 1000 pixels available and 4 of frame on each side, a wanted width of 1200 becomes 992.
// Neither side drops below 1.
QSize SizeWithin(const QSize& wanted, const QRect& available, const QMargins& frame) {
  const int width = available.width() - frame.left() - frame.right();
  const int height = available.height() - frame.top() - frame.bottom();
  return {std::max(1, std::min(wanted.width(), width)), std::max(1, std::min(wanted.height(), height))};
}

QRect PlaceWithin(const QRect& frame, const QRect& available, bool bottom) {
  QRect r = frame;
  if (bottom) r.moveBottom(available.bottom());
  // Right and bottom come before left and top so that the top-left corner wins: in an area from 0
  // to 999, a frame 1200 wide at 0 is pulled to -200, then back to 0.
  if (r.right() > available.right()) r.moveRight(available.right());
  if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
  if (r.left() < available.left()) r.moveLeft(available.left());
  if (r.top() < available.top()) r.moveTop(available.top());
  return r;
}

namespace {

// Watches the window from its first show until the window manager has framed it (its
// frame differs from its inside) or a short while has passed, then places it once.
class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget* window, bool bottom) : QObject(window), window_(window), bottom_(bottom) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || done_) return false;
    switch (event->type()) {
      case QEvent::Show:
        shown_.start();
        // Without a window manager no frame ever comes: place it all the same.
        QTimer::singleShot(kFrameWaitMs, this, [this] { place(); });
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // Placing is queued so that it runs after this event is delivered; once one call has
        // placed the window, done_ stops the rest.
        if (shown_.isValid() && window_->frameGeometry() != window_->geometry())
          QTimer::singleShot(0, this, [this] { place(); });
        break;
      default: break;
    }
    return false;
  }

 private:
  void place() {
    // A window hidden before the call leaves done_ unset, so its next show starts another wait.
    if (done_ || !window_->isVisible()) return;
    done_ = true;
    const QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    const QMargins margins(window_->geometry().left() - frame.left(), window_->geometry().top() - frame.top(),
                           frame.right() - window_->geometry().right(), frame.bottom() - window_->geometry().bottom());
    if (window_->minimumSize() != window_->maximumSize()) {
      // A minimum size larger than the area wins over the cut.
      const QSize inside = SizeWithin(window_->size(), available, margins).expandedTo(window_->minimumSize());
      if (inside != window_->size()) window_->resize(inside);
    }
    // The frame is read again because the resize may have changed it.
    const QRect placed = PlaceWithin(window_->frameGeometry(), available, bottom_);
    if (placed.topLeft() != window_->frameGeometry().topLeft()) window_->move(placed.topLeft());
  }

  static constexpr int kFrameWaitMs = 400;
  QWidget* window_;
  bool bottom_;
  bool done_ = false;
  QElapsedTimer shown_;
};

}  // namespace

QScrollArea* ScrollingArea(QWidget* parent, QWidget* contents, const QString& name, bool resizable) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(resizable);
  scroll->setWidget(contents);
  return scroll;
}

void KeepInsideScreen(QWidget* window, bool bottom) {
  if (window) new FrameWatch(window, bottom);
}

}  // namespace corvane
