// The screen of an outside browser. This platform ships no browser screen; the screen an
// outside-browser sign-in object (SSOAuth/SSOSafariSignInDelegate.h) returns derives from this
// class, which tells the interface controller to present it modally rather than push it, and to
// dismiss it itself when the flow ends.
//
// Main thread only.
#pragma once

#include "platform/ui/controller/view_controller.h"

class SSOExternalBrowserViewController : public platform::ui::ViewController {};
