#pragma once
// Alt+letter for the push buttons of a window, beside their captions: the captions stay
// as designed (no mnemonic mark, so no underline), and each button whose caption is its
// own in the window gets a letter of that caption that neither the window's menu bar
// nor another of its buttons uses. The key is a shortcut of the window, and the
// button's accessible key binding reads it out.
#include <QKeySequence>
#include <initializer_list>

class QAbstractButton;
class QWidget;

namespace corvane {

// Gives the push buttons of `window` (not those of windows it owns) their keys; once,
// after the window has its buttons and menu bar. A button whose caption another button
// of the window shares (the register table's "Wr" and "Rd") gets none: one letter could
// not say which. The key focuses the button and clicks it, as its mnemonic would, when
// the button is shown and enabled.
// `first` names the window's chief buttons, which choose their letters before the rest;
// `reserved` holds letters no button takes (a menu that only some runs have), so the keys
// are the same in every run.
void GiveButtonsAltKeys(QWidget* window, std::initializer_list<const char*> first = {}, const char* reserved = "");

// The key a button was given; empty when it has none.
QKeySequence AltKeyOf(const QAbstractButton* button);

}  // namespace corvane
