// The record of a scheduled reminder alert: which note and reminder it is for and when it fires.
// Archived as class "NTRReminderNotification" with the keys "accountId", "reminderId", "nodeId"
// (strings) and "fireDate" (date), each a reference ("$null" when absent), written in that order.
// A missing key gives an absent field; a value of another type fails the whole unarchiving.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/base/keyed_archive.h"

inline constexpr const char* kNTRReminderNotificationClassName = "NTRReminderNotification";

class NTRReminderNotification {
 public:
  NTRReminderNotification() = default;

  // Reads the four fields by their keys; nullptr when the decoder failed on one of them.
  static std::shared_ptr<NTRReminderNotification> makeWithCoder(platform::KeyedDecoder& coder);
  // Writes the four fields, absent ones included.
  void encodeWithCoder(platform::KeyedEncoder& coder) const;

  // Makes the archive form known to keyed archives; safe to call any number of times.
  static void registerArchivableClass();

  const std::optional<std::string>& accountId() const { return accountId_; }
  void setAccountId(std::optional<std::string> v) { accountId_ = std::move(v); }
  const std::optional<std::string>& reminderId() const { return reminderId_; }
  void setReminderId(std::optional<std::string> v) { reminderId_ = std::move(v); }
  const std::optional<std::string>& nodeId() const { return nodeId_; }
  void setNodeId(std::optional<std::string> v) { nodeId_ = std::move(v); }
  const std::optional<platform::Date>& fireDate() const { return fireDate_; }
  void setFireDate(std::optional<platform::Date> v) { fireDate_ = v; }

 private:
  std::optional<std::string> accountId_;
  std::optional<std::string> reminderId_;
  std::optional<std::string> nodeId_;
  std::optional<platform::Date> fireDate_;
};
