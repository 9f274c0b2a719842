// Whether an error of the profile source is the account provider's OAuth refusal "invalid_grant":
// the error's "json" entry must be a JSON object whose "error" member is that text. Any other
// shape counts as absent, never a crash.
#pragma once

#include "platform/base/error.h"

bool SSOIsInvalidGrantError(const platform::Error& error);
