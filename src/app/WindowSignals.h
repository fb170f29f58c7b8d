#pragma once
// SIGTERM (a service manager stopping the program) and SIGHUP (its terminal closed) in
// the windowed program: each is carried to the user-interface thread and acts there as
// the panel's "Exit" at the next point where events run; a second one ends the program
// at once.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace corvane {

class WindowSignals : public QObject {
 public:
  // `exit` runs on the user-interface thread, once, for the first signal.
  explicit WindowSignals(std::function<void()> exit);
  ~WindowSignals() override;
  WindowSignals(const WindowSignals&) = delete;
  WindowSignals& operator=(const WindowSignals&) = delete;

  // The status the program ends with: `status`, or 128 + the signal that ended it.
  int status(int status) const;

 private:
  void arrived();

  std::function<void()> exit_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace corvane
