#pragma once
// Buttons, option buttons and check boxes operated by assistive technology (its
// "press" and "toggle" actions) run the same handler a click runs. Qt's own action only
// flips an option button or a check box, so the handler connected to the click never
// learns of it and the form and the board disagree.
namespace corvane {

// Installs the accessible interface for the buttons of every form; once is enough,
// more calls do nothing. Each form calls it before it creates its first button: Qt keeps
// the interface a control was first given.
void UseClicksForButtonActions();

}  // namespace corvane
