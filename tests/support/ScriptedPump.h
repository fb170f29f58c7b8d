#pragma once
// Event pump for tests: processes pending Qt events like the application does, and
// can run a scripted action at a given call ("press Abort on the 3rd call").
#include <QCoreApplication>
#include <functional>
#include <map>

#include "core/EventPump.h"

namespace corvane::test {

class ScriptedPump : public EventPump {
 public:
  void letEventsRun() override {
    ++calls;
    QCoreApplication::processEvents();
    auto it = actions.find(calls);
    if (it != actions.end()) {
      auto action = std::move(it->second);
      actions.erase(it);
      action();
    }
    if (everyCall) everyCall(calls);
  }
  // Runs `action` nested inside the `n`-th call from now.
  void at(int n, std::function<void()> action) { actions[calls + n] = std::move(action); }

  int calls = 0;
  std::map<int, std::function<void()>> actions;
  std::function<void(int)> everyCall;
};

}  // namespace corvane::test
