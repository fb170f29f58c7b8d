/*
 * Selects one type on the startup form, once, when the choice is armed and a USB device is
 * attached, whichever comes last. AttachWatchUsbLibrary wraps the attach callback to report
 * accepted devices and passes the callback's answer on unchanged. attachAccepted posts the check
 * to the UI thread, where the state's flags live. Index 0 turns the choice off.
 */
#include "shell/ChipAutoChoice.h"

#include <QPointer>

#include "core/UiDispatcher.h"
#include "shell/frmStartup.h"

namespace corvane {

std::uint32_t AttachWatchUsbLibrary::Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) {
  UsbEventTable watched = events;
  if (events.attach) {
    watched.attach = [this, attach = events.attach](UsbHandle device) {
      const bool accepted = attach(device);
      if (accepted && accepted_) accepted_();
      return accepted;
    };
  }
  return inner_.Init(driver, match, watched);
}

struct ChipAutoChoice::State {
  State(Program& p, frmStartup& f, int i) : program(p), form(&f), index(i) {}
  void chooseIfReady() {
    if (!armed || done || form.isNull() || !program.link.UsbAttached) return;
    // Set before selectType, so that a check arriving while it runs cannot select again.
    done = true;
    form->selectType(index);
  }
  Program& program;
  QPointer<frmStartup> form;
  const int index;
  bool armed = false;  // UI thread only
  bool done = false;   // UI thread only
};

ChipAutoChoice::ChipAutoChoice(Program& program, frmStartup& form, int index)
    : state_(std::make_shared<State>(program, form, index)) {}

ChipAutoChoice::~ChipAutoChoice() = default;

void ChipAutoChoice::arm() {
  if (state_->index == 0) return;
  state_->armed = true;
  state_->chooseIfReady();
}

void ChipAutoChoice::attachAccepted() {
  if (state_->index == 0 || !state_->program.env.ui) return;
  // Work still queued when the choice has gone away is dropped.
  std::weak_ptr<State> weak = state_;
  state_->program.env.ui->post([weak] {
    if (auto state = weak.lock()) state->chooseIfReady();
  });
}

bool ChipAutoChoice::chosen() const { return state_->done; }

}  // namespace corvane
