// Finding the responder that takes key input: the application's first responder (the key
// window's), and whether a view holds it.
//
// Main thread only. The answers are not owned: a responder lives as long as its owner keeps it.
#pragma once

#include "platform/ui/responder/responder.h"
#include "platform/ui/view/view.h"

// The key window's first responder; nullptr when there is none.
platform::ui::Responder* zan_firstResponder();
// The view itself when it is the first responder; else the application's first responder when it
// is a view inside this one; else nullptr.
platform::ui::View* zan_findFirstResponder(platform::ui::View& view);
