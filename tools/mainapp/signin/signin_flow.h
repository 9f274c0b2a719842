// The stand-in main app's "signin" command: hosts the sign-in interface in a headless window, runs
// one flow against the account provider, plays the user as the options say, prints the flow's
// result and, with a picture folder, writes each screen once it has settled. Accounts signed in
// stay in the shared keychain, where the extensions find them.
//
// Main thread only.
#pragma once

#include "tools/mainapp/signin/signin_options.h"

namespace mainapp_signin {

// The exit status: 0 when the flow did what the options told the user to do (a cancel included,
// when told to cancel), 1 when it ended otherwise, the user stand-in could not do as told, or the
// flow did not end in time.
int runSignIn(const Options& options);

}  // namespace mainapp_signin
