// One change of the notes store made as the notes app makes it: read, change, save. The programs
// sharing the container save at once, so the save may lose to another program's save of the same
// rows (the share extension's sync of the account, say). The change is then made again on a fresh
// read of the store, which holds the other program's values, up to kStoreEditAttempts times in
// all; any other failure, and a loss on the last attempt, is the change's failure. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/base/error.h"

class NTRStoreManager;

namespace mainapp {

// The attempts one change gets. The other program's save has landed when ours loses to it, so
// the next attempt reads its values at once: there is nothing to wait for between attempts.
inline constexpr int kStoreEditAttempts = 3;

// Reads and changes the store through `manager` (which it must not save) and says what it did in
// one line, or fails; an edit that finds nothing to change returns its line and changes nothing.
using StoreEdit = std::function<platform::Expected<std::string>(NTRStoreManager& manager)>;

// Opens the store (which must exist), runs `edit` and saves; each attempt on a store stack of its
// own, so that nothing of a lost attempt is left over. The edit's line once the save went through,
// else the edit's, the store's or the last lost save's error.
platform::Expected<std::string> editStore(const StoreEdit& edit);

}  // namespace mainapp
