/*
 * Closes a window on a plain Escape through an event filter installed on the window itself.
 */
#include "ui/CloseOnEscape.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace corvane {

namespace {

// Sees the key once no control of the window has taken it.
class EscapeCloser : public QObject {
 public:
  explicit EscapeCloser(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Escape with Shift, Ctrl or Alt held is left to the window.
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        window_->close();
        return true;
      }
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void CloseOnEscape(QWidget* window) {
  // The window is the filter's parent, so the filter is deleted with it and window_ needs no
  // check.
  if (window) window->installEventFilter(new EscapeCloser(window));
}

}  // namespace corvane
