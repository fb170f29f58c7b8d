#pragma once
// What the start-up form needs of the sensor panel: the first touch of its address
// box (which loads the panel) and showing it. The application wires the real panel;
// tests record the calls.
#include <QString>

namespace corvane {

class PanelHost {
 public:
  virtual ~PanelHost() = default;
  virtual void touchAddressBox(const QString& text) = 0;
  virtual void showPanel() = 0;
};

}  // namespace corvane
