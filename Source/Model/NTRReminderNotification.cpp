/*
 * Reads and writes the record of a scheduled reminder alert through the keyed archive, and
 * registers its class there once. All four fields are decoded before a single failure check, and
 * encoding writes them under the same keys.
 */
#include "Source/Model/NTRReminderNotification.h"

#include <mutex>

namespace {

constexpr const char* kReminderAccountIdKey = "accountId";
constexpr const char* kReminderIdKey = "reminderId";
constexpr const char* kReminderNodeIdKey = "nodeId";
constexpr const char* kFireDateKey = "fireDate";

}  // namespace

std::shared_ptr<NTRReminderNotification> NTRReminderNotification::makeWithCoder(platform::KeyedDecoder& coder) {
  auto notification = std::make_shared<NTRReminderNotification>();
  notification->accountId_ = coder.decodeStringForKey(kReminderAccountIdKey);
  notification->reminderId_ = coder.decodeStringForKey(kReminderIdKey);
  notification->nodeId_ = coder.decodeStringForKey(kReminderNodeIdKey);
  notification->fireDate_ = coder.decodeDateForKey(kFireDateKey);
  // A failed decode anywhere yields no record at all rather than a partial one.
  if (coder.failed()) return nullptr;
  return notification;
}

void NTRReminderNotification::encodeWithCoder(platform::KeyedEncoder& coder) const {
  coder.encodeString(accountId_, kReminderAccountIdKey);
  coder.encodeString(reminderId_, kReminderIdKey);
  coder.encodeString(nodeId_, kReminderNodeIdKey);
  coder.encodeObject(fireDate_ ? std::optional<platform::ArchiveObject>(*fireDate_) : std::nullopt, kFireDateKey);
}

void NTRReminderNotification::registerArchivableClass() {
  static std::once_flag once;
  // Concurrent first calls wait for the single registration; any later call does nothing.
  std::call_once(once, [] {
    platform::registerArchivableClass<NTRReminderNotification>(
        kNTRReminderNotificationClassName,
        [](const NTRReminderNotification& notification, platform::KeyedEncoder& coder) {
          notification.encodeWithCoder(coder);
        },
        [](platform::KeyedDecoder& coder) { return makeWithCoder(coder); });
  });
}
