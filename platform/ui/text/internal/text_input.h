// What text views and text fields share as inputs that take typing: taking and giving up
// first-responder status together with the keyboard, and the ranges that typing edits.
//
// Main thread only.
#pragma once

#include <functional>

#include "platform/ui/text/attributed_string.h"

namespace platform::ui::detail {

// Runs `become` (the base class's becomeFirstResponder) so that a text input resigning on its
// behalf leaves the keyboard up; shows the keyboard when it succeeds and `showsKeyboard`.
bool becomeTextInput(bool showsKeyboard, const std::function<bool()>& become);
// After a text input gave up first-responder status: hides the keyboard when it showed it.
void endTextInput(bool showsKeyboard);

// What deleting backwards removes: the selection when it is not empty, else the character
// (a whole surrogate pair) before it; empty at the start of the text.
TextRange backwardDeletionRange(const AttributedString& text, TextRange selection);

// One bullet per character: how secure text shows.
std::string bulletsFor(std::string_view text);

}  // namespace platform::ui::detail
