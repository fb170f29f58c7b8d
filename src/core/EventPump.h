#pragma once
// "Let pending events run": the points where a long action lets other handlers run
// nested inside it. The application processes the Qt event queue once; tests use a
// pump that can also run a scripted action at a given call.
namespace corvane {

class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void letEventsRun() = 0;
};

// Processes pending Qt events once (QCoreApplication::processEvents).
class QtEventPump : public EventPump {
 public:
  void letEventsRun() override;
};

}  // namespace corvane
