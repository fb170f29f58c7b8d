#pragma once
// The sensor panel as the chip-type choice leaves it, against the simulated board:
// link up and kept open, GPIO form loaded, address pair 0x88 / 0x89, panel loaded by
// the start-up form's first touch of its address box. Controls are acted on by name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "boardlink/Link.h"
#include "boardlink/frmGPIO.h"
#include "panel/frmLXQ6540.h"
#include "support/SimFixture.h"

namespace corvane::test {

class PanelRig {
 public:
  explicit PanelRig(const QString& chip = QStringLiteral("LXQ6540"), PanelHooks hooks = {}) {
    Program& pr = rig.program;
    pr.shell.DeviceType = chip;
    UsbInit(pr);
    UsbOpen(pr);
    KeepLinkForChip(pr, 0x88);
    panel = std::make_unique<frmLXQ6540>(pr, std::move(hooks));
    panel->setAddressBoxText(QStringLiteral("88"));
    rig.settle();
  }
  ~PanelRig() {
    UsbShutdown(rig.program);
    panel.reset();
  }
  PanelRig(const PanelRig&) = delete;
  PanelRig& operator=(const PanelRig&) = delete;

  Program& p() { return rig.program; }
  WidgetControlSurface& ui() { return panel->ui(); }
  QWidget* widget(const QString& name) { return ui().widget(name); }

  QString text(const QString& name) { return ui().text(name); }
  bool visible(const QString& name) { return ui().isVisible(name); }
  // Pixels of a twips position or size, to the nearest pixel as the form places them.
  static int px(int twips) { return (twips + 7) / 15; }
  QRect geometry(const QString& name) {
    QWidget* w = widget(name);
    return w ? w->geometry() : QRect();
  }

  // A user's click: the button changes as it would and its handler runs.
  void click(const QString& name) {
    auto* b = qobject_cast<QAbstractButton*>(widget(name));
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
  }
  void type(const QString& name, const QString& text) {
    auto* e = qobject_cast<QLineEdit*>(widget(name));
    ASSERT_NE(e, nullptr) << name.toStdString();
    e->setText(text);
  }
  void pressEnter(const QString& name) {
    QWidget* w = widget(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(w, &press);
  }
  void leave(const QString& name) {
    QWidget* w = widget(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
  }
  void typeAndEnter(const QString& name, const QString& text) {
    type(name, text);
    pressEnter(name);
  }

  // Register writes sent to the sensor since the log was last cleared, as (register, value).
  std::vector<std::pair<int, int>> writes() {
    std::vector<std::pair<int, int>> out;
    for (const auto& c : rig.board.sensorCommands())
      if (c.size() == 4 && c[0] == 0) out.emplace_back(c[2], c[3]);
    return out;
  }
  std::optional<int> lastWrite(int reg) {
    std::optional<int> v;
    for (auto [r, value] : writes())
      if (r == reg) v = value;
    return v;
  }

  SimRig rig;
  std::unique_ptr<frmLXQ6540> panel;
};

// A test fixture holding one panel; `reload` starts again with another chip type.
class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture() { reload(QStringLiteral("LXQ6540")); }
  void reload(const QString& chip, PanelHooks hooks = {}) {
    rig_.reset();
    rig_ = std::make_unique<PanelRig>(chip, std::move(hooks));
  }
  PanelRig& rig() { return *rig_; }
  Program& p() { return rig_->p(); }
  frmLXQ6540& panel() { return *rig_->panel; }
  WidgetControlSurface& ui() { return rig_->ui(); }

  // Starts a collection and clicks "Stop" at the end of pass `passes` (its last step,
  // where the bus is free); `atPass(n)` runs at the first events of pass n. Returns
  // the passes that ended.
  int collect(int passes, const std::function<void(int)>& atPass = {}) {
    int ended = 0;
    int started = 0;
    auto& pump = rig_->rig.pump;
    pump.everyCall = [&, passes](int) {
      if (!p().measure.CollectRunning) return;
      if (p().tx.BusBusy) {
        if (ended == started) {
          ++started;
          if (atPass) atPass(started);
        }
        return;
      }
      if (started > ended && ++ended == passes) panel().cmdStopData_Click();
    };
    rig_->click(QStringLiteral("cmdCollectData"));
    pump.everyCall = nullptr;
    return ended;
  }

 private:
  std::unique_ptr<PanelRig> rig_;
};

}  // namespace corvane::test
