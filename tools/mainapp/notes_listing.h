// Shows an account's notes as the notes store holds them: each note with its type, title, sync
// state, list items, labels and images (size, digest of the content file, upload state, media id),
// so that a person can see what an extension saved and what the sync made of it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/error.h"

namespace mainapp {

// The lines describing the account's notes that are not in the trash, in the store's order. Fails
// when the store cannot be opened or has no such account.
platform::Expected<std::vector<std::string>> showNotes(const std::string& accountId);

}  // namespace mainapp
