/*
 * Writes the settings that the extensions read from the shared user defaults: the signed-in user
 * id, and the list of widget entries that point at notes with an optional due date, location and
 * place name. Each change that names an account first opens the notes store and checks that the
 * account is there, and for widget entries the note too. Only after that are the settings written.
 * Adding a widget entry reads the stored entries, appends one and writes the whole list back.
 */
#include "tools/mainapp/shared_defaults_setup.h"

#include <memory>
#include <string_view>

#include "platform/base/location.h"
#include "rest_client/JRCRDateTime.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRSharedUserDefaultsManager.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/container_setup.h"

namespace mainapp {

namespace {

platform::Error failure(std::int64_t code, const std::string& message) {
  return platform::Error::withDescription("mainapp", code, message);
}

platform::Error notWritten() { return failure(20, "The shared settings could not be written."); }

// Whether `text` has the form of a full RFC 3339 date-time: "yyyy-mm-ddThh:mm:ss", an optional
// fraction, and "Z" or an offset "+hh:mm" / "-hh:mm". The date-time type itself accepts any text.
bool isRFC3339DateTime(std::string_view text) {
  // The lambda removes the matched prefix from text only when the whole pattern matches; a
  // mismatch leaves text unchanged.
  auto matches = [&text](std::string_view pattern) {  // 'd' a digit, 'T' "T" or "t", else itself
    if (text.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const char c = text[i];
      const bool ok = pattern[i] == 'd' ? (c >= '0' && c <= '9') : pattern[i] == 'T' ? (c == 'T' || c == 't') : c == pattern[i];
      if (!ok) return false;
    }
    text.remove_prefix(pattern.size());
    return true;
  };
  // Trace for 2016-01-02T09:30:00.5+01:00: the 19-character prefix is consumed, then .5, which
  // leaves +01:00 for the checks below.
  if (!matches("dddd-dd-ddTdd:dd:dd")) return false;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    // A dot must be followed by at least one digit, so 09:30:00.Z is refused.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') text.remove_prefix(1);
  }
  if (text == "Z" || text == "z") return true;
  // Whatever remains must be exactly a sign and hh:mm. The comma expression drops the sign before
  // matching, and the size check makes trailing text fail.
  return text.size() == 6 && (text.front() == '+' || text.front() == '-') && (text.remove_prefix(1), matches("dd:dd"));
}

std::optional<platform::Date> parseDue(const std::string& text) {
  // The form is checked first because the date-time type accepts any text. A null result from the
  // parser also refuses the text.
  if (!isRFC3339DateTime(text)) return std::nullopt;
  auto dateTime = JRCRDateTime::dateTimeWithRFC3339String(text);
  if (!dateTime) return std::nullopt;
  return dateTime->date();
}

// The notes store, which must hold the account: the extensions look the account up there.
platform::Expected<std::shared_ptr<NTRStoreManager>> storeWithAccount(const std::string& accountId) {
  auto manager = setUpStore(false);
  if (!manager) return manager.error();
  if (!(*manager)->accountStore()->getAccountById(accountId))
    return failure(24, "There is no account " + accountId + " in the store.");
  return manager;
}

}  // namespace

platform::Expected<std::string> signIn(const std::string& userId) {
  if (!userId.empty()) {
    // An empty id signs out without opening the store. Any other id must be an account in the
    // store before anything is written.
    if (auto store = storeWithAccount(userId); !store) return store.error();
  }
  NTRSharedUserDefaultsManager settings;
  if (!settings.setLastSignedInUserId(userId)) return notWritten();
  return userId.empty() ? std::string("Signed out") : "Signed in as " + userId;
}

platform::Expected<std::string> addWidgetEntry(const std::string& accountId, const std::string& nodeId,
                                               const WidgetEntryOptions& options) {
  // The entry is filled and checked before the store is opened, so a malformed date or location
  // fails without touching the store.
  auto entry = std::make_shared<NTRPeekletEntry>();
  entry->setAccountId(accountId);
  entry->setNodeId(nodeId);
  if (options.due) {
    auto due = parseDue(*options.due);
    if (!due) return failure(21, "\"" + *options.due + "\" is not an RFC 3339 date-time.");
    entry->setDueDate(due);
  }
  if (options.location) {
    auto location = platform::Location::fromText(*options.location);
    if (!location) return failure(22, "\"" + *options.location + "\" is not LATITUDE,LONGITUDE in degrees.");
    entry->setLocation(location);
  }
  // The place name is copied as given, even when it is absent.
  entry->setLocationName(options.place);
  {
    // The widget finds the note by client or server id.
    auto store = storeWithAccount(accountId);
    if (!store) return store.error();
    // The same id is passed as both client id and server id, so either kind of id finds the note.
    if (!(*store)->nodeStore()->nodeWithClientId(nodeId, nodeId, accountId))
      return failure(25, "The account " + accountId + " has no note " + nodeId + ".");
  }

  // By this point the store opened above has been released at the end of its block.
  NTRSharedUserDefaultsManager settings;
  NTRSharedUserDefaultsManager::Entries entries;
  // With no stored data the list starts empty. Stored data that fails to decode refuses the new
  // entry, so the old entries are not replaced by this one alone.
  if (auto data = settings.sharedUserDefaults()->dataForKey(kNTRPeekletEntriesKey)) {
    auto stored = NTRSharedUserDefaultsManager::entriesFromArchive(*data);
    if (!stored)
      return failure(23, "The stored widget entries cannot be read (" + stored.error().localizedDescription() +
                             "); clear them first.");
    entries = std::move(*stored);
  }
  entries.push_back(entry);
  if (!settings.setPeekletEntries(entries)) return notWritten();
  // After the push, entries.size() is the new entry's position counted from 1, for example 3 when
  // two entries were already stored.
  return "Added widget entry " + std::to_string(entries.size()) + " for note " + nodeId + " of " + accountId;
}

platform::Expected<std::string> clearWidgetEntries() {
  NTRSharedUserDefaultsManager settings;
  // Writing nullopt removes the key instead of storing an empty list.
  if (!settings.setPeekletEntries(std::nullopt)) return notWritten();
  return std::string("Cleared the widget entries");
}

}  // namespace mainapp
