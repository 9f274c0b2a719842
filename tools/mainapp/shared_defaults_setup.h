// The stand-in main app's shared settings: the signed-in user id and the widget entries that the
// notes app writes into the app group's user-defaults suite for the extensions.
#pragma once

#include <optional>
#include <string>

#include "platform/base/error.h"

namespace mainapp {

// Writes "SignedInUserID"; an empty id removes it. Refuses an id that is not an account of the
// notes store.
platform::Expected<std::string> signIn(const std::string& userId);

// One widget entry as the command line gives it.
struct WidgetEntryOptions {
  std::optional<std::string> due;       // RFC 3339 date-time, e.g. "2016-01-02T09:30:00Z"
  std::optional<std::string> location;  // "LATITUDE,LONGITUDE" in degrees, e.g. "48.8584,2.2945"
  std::optional<std::string> place;     // the place's name as shown
};

// Appends an entry for the account's node to "PeekletEntries". Refuses a malformed date or
// location, a note that the account does not have in the notes store (by client or server id),
// and to append to stored entries that cannot be read (they would be lost).
platform::Expected<std::string> addWidgetEntry(const std::string& accountId, const std::string& nodeId,
                                               const WidgetEntryOptions& options);

// Removes "PeekletEntries".
platform::Expected<std::string> clearWidgetEntries();

}  // namespace mainapp
