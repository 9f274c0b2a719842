// The stand-in main app's labels: adds a label to an account and links a note to a label, in the
// notes store of the container, as the notes app does when the user labels a note: what changed is
// due to be sent by the next sync. Each step opens the store (which must exist), saves (again on
// fresh values when another program saved the same rows first, see store_edit.h), and reports what
// it did in one line or fails with an error.
#pragma once

#include <string>

#include "platform/base/error.h"

namespace mainapp {

// Adds a label with this id and name to the account (which must be in the store) and marks the
// account dirty, its update time moved on, so that its labels go in the next sync's user info. A
// label with the id that the account already has is left as it is.
platform::Expected<std::string> addLabel(const std::string& accountId, const std::string& labelId, const std::string& name);

// Links the account's note with this client id to the account's label with this id (both must be
// in the store) and marks the note dirty as a user's edit (client version one higher, updated and
// user-edited now), so that the link goes with the note in the next sync. A link that is already
// there is left as it is.
platform::Expected<std::string> labelNote(const std::string& accountId, const std::string& nodeClientId,
                                          const std::string& labelId);

}  // namespace mainapp
