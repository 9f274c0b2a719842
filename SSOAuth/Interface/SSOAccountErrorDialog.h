// The error dialog of the account manager and the account details page: the title is the text of a
// string id, the subtitle says what went wrong in the user's terms: a server failure for an HTTP
// status error, a network failure for a URL-loading error, and the error's own description for any
// other (including an error whose description is not a text).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/error.h"
#include "uikit/Dialogs/ZANAlertView.h"

// String 8 for the HTTP status domain, 44 for the URL-loading domain, else the description.
std::string SSOErrorDialogSubtitle(const platform::Error& error);
// A new error dialog, not yet shown.
std::shared_ptr<ZANAlertView> SSOMakeErrorDialog(const platform::Error& error, std::int32_t titleStringID);
