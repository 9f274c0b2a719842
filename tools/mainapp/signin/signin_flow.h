// The stand-in main app's "signin" command: hosts the sign-in interface in a headless window, runs
// one flow against the account provider, plays the user as the options say, prints the flow's
// result and, with a picture folder, writes each screen once it has settled. Accounts signed in
// stay in the shared keychain, where the extensions find them, unless the command reports the flow
// as failed: then the keychain's accounts are put back as they were before it (keychain_accounts.h),
// except an account the sign-in library signed out during the flow (the provider rejected its
// token): that one stays removed, and the command prints that it does.
//
// Main thread only.
#pragma once

#include "tools/mainapp/signin/signin_options.h"

namespace mainapp_signin {

// The exit status: 0 when the flow did what the options told the user to do (a cancel included,
// when told to cancel), 1 when it ended otherwise, the user stand-in could not do as told, or the
// flow did not end in time; after a 1 the keychain's accounts are as they were before the flow, but
// for one signed out during it (see above).
int runSignIn(const Options& options);

}  // namespace mainapp_signin
