// What the stand-in main app does to an app-group container: it creates the notes store (the
// extensions never do) and fills it. Each step opens the store as the main app would, on the main
// thread, and reports what it did in one line or fails with an error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/error.h"

class NTRStoreManager;

namespace mainapp {

// The store stack over the container's notes store, created when `create` and missing.
platform::Expected<std::shared_ptr<NTRStoreManager>> setUpStore(bool create);

// Creates the notes store in the container (moving one left in the documents folder), or opens
// the one that is there.
platform::Expected<std::string> createStore();

// Adds an account to the store, creating the store when needed. An id that is already there is
// left as it is; an id that cannot be a file name is refused.
platform::Expected<std::string> addAccount(const std::string& accountId, const std::string& email);

// Opens the store as the extensions do, creation not allowed, and lists its accounts.
platform::Expected<std::vector<std::string>> openStore();

}  // namespace mainapp
