/*
 * Carries SIGTERM and SIGHUP out of the signal handler, through a non-blocking pipe, to a socket
 * notifier whose slot runs the exit callback. The pipe ends and the first signal's number are
 * globals, because a signal handler is given no object; status() later turns that number into the
 * exit status.
 */
#include "app/WindowSignals.h"

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

// The handler writes to the pipe, the only thing it may do; the notifier reads it on
// the user-interface thread.
int wakeRead = -1, wakeWrite = -1;
std::atomic<int> firstSignal{0};

extern "C" void OnWindowSignal(int signal) {
  int none = 0;
  // Only the first signal finds 0 here. A second SIGTERM (15) ends the process with 143, without
  // destructors.
  if (!firstSignal.compare_exchange_strong(none, signal)) ::_exit(128 + signal);
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
}

}  // namespace

WindowSignals::WindowSignals(std::function<void()> exit) : exit_(std::move(exit)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeRead = ends[0];
  wakeWrite = ends[1];
  notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, &WindowSignals::arrived);
  struct sigaction action {};
  action.sa_handler = OnWindowSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Installed last, so the handler finds wakeWrite already set.
  for (const int signal : {SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

WindowSignals::~WindowSignals() {
  if (!notifier_) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The default actions return before the pipe closes, so no handler writes to a closed
  // descriptor.
  for (const int signal : {SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  notifier_.reset();
  ::close(wakeRead);
  ::close(wakeWrite);
  wakeRead = wakeWrite = -1;
}

int WindowSignals::status(int status) const {
  const int signal = firstSignal.load();
  return signal == 0 ? status : 128 + signal;
}

void WindowSignals::arrived() {
  char bytes[16];
  // Emptied until read fails, or the notifier would fire again.
  while (::read(wakeRead, bytes, sizeof bytes) > 0) {
  }
  if (exit_) {
    // Moved out first, so a signal arriving while exit() runs events cannot call it twice.
    const auto exit = std::move(exit_);
    exit_ = nullptr;
    exit();
  }
}

}  // namespace corvane
