// What text views and text fields share as inputs that take typing: taking and giving up
// first-responder status together with the keyboard, and the ranges that typing edits.
//
// Main thread only.
#pragma once

#include <functional>

#include "platform/ui/text/attributed_string.h"

namespace platform::ui {
class View;
}

namespace platform::ui::detail {

// Runs `become` (the base class's becomeFirstResponder) so that a text input resigning on its
// behalf leaves the keyboard up; shows the keyboard when it succeeds and `showsKeyboard`.
bool becomeTextInput(bool showsKeyboard, const std::function<bool()>& become);
// After a text input gave up first-responder status: hides the keyboard when it showed it.
void endTextInput(bool showsKeyboard);

// What deleting backwards removes: the selection when it is not empty, else the character
// (a whole surrogate pair) before it; empty at the start of the text.
TextRange backwardDeletionRange(const AttributedString& text, TextRange selection);

// Posts a text input's notification (begin, change or end of editing) with the input as its object,
// on the default centre; nothing is built when nobody observes the name.
void postTextNotification(const char* name, View& input);

// One bullet per character: how secure text shows.
std::string bulletsFor(std::string_view text);

}  // namespace platform::ui::detail
