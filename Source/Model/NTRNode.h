// The base of the three node entities (top-level nodes, list items, blobs): identity, change
// tracking, order and soft deletion. Every field may be absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/store/managed_object.h"

class NTRNode : public platform::ManagedObject {
 public:
  // The `accountId` of the owning account.
  std::optional<std::string> accountId() const { return stringValue("accountId"); }
  void setAccountId(std::optional<std::string> v) { setValue("accountId", std::move(v)); }
  // Made on the device at creation ("%f.%u": milliseconds since 1970, a random 32-bit value), or the
  // server's id for nodes that came from the server.
  std::optional<std::string> clientId() const { return stringValue("clientId"); }
  void setClientId(std::optional<std::string> v) { setValue("clientId", std::move(v)); }
  std::optional<std::string> serverId() const { return stringValue("serverId"); }
  void setServerId(std::optional<std::string> v) { setValue("serverId", std::move(v)); }
  // List items and blobs: the `clientId` and `serverId` of their top-level node.
  std::optional<std::string> parentId() const { return stringValue("parentId"); }
  void setParentId(std::optional<std::string> v) { setValue("parentId", std::move(v)); }
  std::optional<std::string> parentServerId() const { return stringValue("parentServerId"); }
  void setParentServerId(std::optional<std::string> v) { setValue("parentServerId", std::move(v)); }
  std::optional<std::string> baseVersion() const { return stringValue("baseVersion"); }
  void setBaseVersion(std::optional<std::string> v) { setValue("baseVersion", std::move(v)); }
  std::optional<bool> isDirty() const { return boolValue("isDirty"); }
  void setIsDirty(std::optional<bool> v) { setValue("isDirty", v); }
  std::optional<std::int64_t> localClientVersion() const { return integerValue("localClientVersion"); }
  void setLocalClientVersion(std::optional<std::int64_t> v) { setValue("localClientVersion", v); }
  // Order among siblings, larger first.
  std::optional<std::int64_t> sortValue() const { return integerValue("sortValue"); }
  void setSortValue(std::optional<std::int64_t> v) { setValue("sortValue", v); }
  std::optional<std::string> mergeConflictToken() const { return stringValue("mergeConflictToken"); }
  void setMergeConflictToken(std::optional<std::string> v) { setValue("mergeConflictToken", std::move(v)); }
  std::optional<platform::Date> mergeConflictTimeUpdated() const { return dateValue("mergeConflictTimeUpdated"); }
  void setMergeConflictTimeUpdated(std::optional<platform::Date> v) { setValue("mergeConflictTimeUpdated", v); }
  std::optional<bool> needsWeftSync() const { return boolValue("needsWeftSync"); }
  void setNeedsWeftSync(std::optional<bool> v) { setValue("needsWeftSync", v); }
  std::optional<platform::Date> timeCreated() const { return dateValue("timeCreated"); }
  void setTimeCreated(std::optional<platform::Date> v) { setValue("timeCreated", v); }
  std::optional<platform::Date> timeUpdated() const { return dateValue("timeUpdated"); }
  void setTimeUpdated(std::optional<platform::Date> v) { setValue("timeUpdated", v); }
  // The empty date (NTRDate::emptyDate) while the node is not in the trash, not deleted.
  std::optional<platform::Date> timeTrashed() const { return dateValue("timeTrashed"); }
  void setTimeTrashed(std::optional<platform::Date> v) { setValue("timeTrashed", v); }
  std::optional<platform::Date> timeDeleted() const { return dateValue("timeDeleted"); }
  void setTimeDeleted(std::optional<platform::Date> v) { setValue("timeDeleted", v); }

  // Gives a node made on the device its client id, version 1, empty trash and delete times and its
  // creation and update times. Account, sort value, dirty flag and type are the creator's.
  void initializeNewNode();

  // Dirty, with the local client version one higher (absent counts as 0); with `updateTime` also
  // `timeUpdated` = now.
  void markDirty(bool updateTime);

  // Whether `timeTrashed` / `timeDeleted` is set and later than the empty date.
  bool isNodeTrashed() const;
  bool isNodeDeleted() const;
};
