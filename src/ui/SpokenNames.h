#pragma once
// Names for assistive technology. Qt names a control without a name of its own after
// the frame around it, so every text box of a frame would be read out as the frame's
// title; each form names its controls from a table instead, in the form's own words.
#include <QString>
#include <span>

class QWidget;

namespace corvane {

struct SpokenName {
  const char* control;  // object name
  const char* name;     // what assistive technology reads out
};

// A caption as it is read out: mnemonic marks and doubled ampersands resolved, runs of
// blanks made one.
QString SpokenCaption(const QString& caption);

// Gives each control of the table its name, then every captioned control under `root`
// still without a name (frames, buttons, option and check boxes) its caption. Tooltips
// stay what is read out as a control's description.
void NameControls(QWidget* root, std::span<const SpokenName> names);

}  // namespace corvane
