// A signed-in account known to the store, with its settings and sync state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/store/managed_object.h"

// Only declared here; labels() is defined in NTRModelObjects.cpp, where the full type is available
// for the cast.
class NTRLabel;

// Each getter and setter pair reads or writes the store attribute named by its string key, so the
// two must use the same key. An unset attribute reads back as nullopt.
class NTRAccount : public platform::ManagedObject {
 public:
  // The account's user id: the key by which every other entity names its account.
  std::optional<std::string> accountId() const { return stringValue("accountId"); }
  // Nodes keep a copy of this value in their own accountId field, so they are matched to the
  // account by value, not through a relationship.
  void setAccountId(std::optional<std::string> v) { setValue("accountId", std::move(v)); }
  // The account's e-mail address in lower case.
  std::optional<std::string> accountName() const { return stringValue("accountName"); }
  // The setter stores the value as given and does not lower-case it, so callers must pass it
  // already lowered.
  void setAccountName(std::optional<std::string> v) { setValue("accountName", std::move(v)); }
  std::optional<std::string> clientSessionId() const { return stringValue("clientSessionId"); }
  void setClientSessionId(std::optional<std::string> v) { setValue("clientSessionId", std::move(v)); }
  std::optional<bool> isDirty() const { return boolValue("isDirty"); }
  // markDirty sets this to true together with timeUpdated.
  void setIsDirty(std::optional<bool> v) { setValue("isDirty", v); }
  // The last down-sync was complete (not truncated).
  std::optional<bool> isSyncComplete() const { return boolValue("isSyncComplete"); }
  void setIsSyncComplete(std::optional<bool> v) { setValue("isSyncComplete", v); }
  std::optional<std::string> lastSyncVersion() const { return stringValue("lastSyncVersion"); }
  void setLastSyncVersion(std::optional<std::string> v) { setValue("lastSyncVersion", std::move(v)); }
  std::optional<std::int64_t> syncProtocolVersion() const { return integerValue("syncProtocolVersion"); }
  // Stored as a number, unlike lastSyncVersion, which is a string.
  void setSyncProtocolVersion(std::optional<std::int64_t> v) { setValue("syncProtocolVersion", v); }
  std::optional<std::string> listSettingsCheckedItemsPolicy() const { return stringValue("listSettingsCheckedItemsPolicy"); }
  void setListSettingsCheckedItemsPolicy(std::optional<std::string> v) {
    setValue("listSettingsCheckedItemsPolicy", std::move(v));
  }
  std::optional<std::string> listSettingsNewItemPlacement() const { return stringValue("listSettingsNewItemPlacement"); }
  void setListSettingsNewItemPlacement(std::optional<std::string> v) {
    setValue("listSettingsNewItemPlacement", std::move(v));
  }
  std::optional<bool> webEmbedsEnabled() const { return boolValue("webEmbedsEnabled"); }
  void setWebEmbedsEnabled(std::optional<bool> v) { setValue("webEmbedsEnabled", v); }
  // Not set by any helper shown here; the creator of the account has to fill it in.
  std::optional<platform::Date> timeCreated() const { return dateValue("timeCreated"); }
  void setTimeCreated(std::optional<platform::Date> v) { setValue("timeCreated", v); }
  std::optional<platform::Date> timeUpdated() const { return dateValue("timeUpdated"); }
  // markDirty overwrites this with the current time on every call.
  void setTimeUpdated(std::optional<platform::Date> v) { setValue("timeUpdated", v); }
  // The account's labels, as its context sees them.
  std::vector<std::shared_ptr<NTRLabel>> labels() const;

  // Dirty, updated now.
  void markDirty();
};
