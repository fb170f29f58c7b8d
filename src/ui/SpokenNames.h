#pragma once
// Names for assistive technology. Qt names a control without a name of its own after
// the frame around it, so every text box of a frame would be read out as the frame's
// title; each form names its controls from a table instead, in the form's own words.
#include <QString>
#include <span>

class QGroupBox;
class QWidget;

namespace corvane {

struct SpokenName {
  const char* control;  // object name
  const char* name;     // what assistive technology reads out
};

// A caption as it is read out: mnemonic marks and doubled ampersands resolved, runs of
// blanks made one.
QString SpokenCaption(const QString& caption);

// Gives each control of the table under `root` its name, then each frame still without
// one its title. Buttons, option and check boxes and labels are read out by the caption
// they show at the time, so a caption that changes is never read out as it was. Tooltips
// stay what is read out as a control's description.
void NameControls(QWidget* root, std::span<const SpokenName> names);

// A label that shows a value ("0", "12.5 ms") is read out with what the value is, as it
// stands at the time: "Captured Readings: 0".
void NameReadout(QWidget* label, const QString& caption);
// Installs the interface NameReadout's labels are read out by; once is enough.
void UseReadoutNames();

// Gives each control of the table under `root` a description of its own, read out in
// place of a tooltip that would mislead (the tooltip itself stays as it is).
void DescribeControls(QWidget* root, std::span<const SpokenName> descriptions);

// Gives the frame a new title; a name taken from the old title follows it.
void RetitleFrame(QGroupBox* frame, const QString& title);

}  // namespace corvane
