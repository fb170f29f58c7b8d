#pragma once
// Hands work from the USB notification thread to the user-interface thread. Posted
// functions run there in the order they were posted, when pending events are processed.
#include <functional>

namespace corvane {

class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  // Runs `work` on the UI thread: at once when called there, otherwise queued.
  virtual void post(std::function<void()> work) = 0;
};

// Queues onto the thread of the QCoreApplication.
class QueuedUiDispatcher : public UiDispatcher {
 public:
  void post(std::function<void()> work) override;
};

}  // namespace corvane
