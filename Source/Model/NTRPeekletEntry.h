// One reminder that the main app publishes for the widget: the note's account and id, and when or
// where it is due. Archived as class "NTRPeekletEntry" in the shared settings' keyed archive.
//
// Archive keys, each a reference ("$null" when the field is absent), written in this order:
//   "vellTodayAccountId"     string
//   "vellTodayDueDate"       date
//   "vellTodayLocation"      location (platform/base/location.h, class "CLLocation")
//   "vellTodayLocationName"  string
//   "vellTodayNodeId"        string (the node's client id or server id)
// A missing key gives an absent field; a value of another type fails the whole unarchiving.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/base/keyed_archive.h"
#include "platform/base/location.h"

inline constexpr const char* kNTRPeekletEntryClassName = "NTRPeekletEntry";

class NTRPeekletEntry {
 public:
  NTRPeekletEntry() = default;

  // Reads the five fields by their keys; nullptr when the decoder failed on one of them.
  static std::shared_ptr<NTRPeekletEntry> makeWithCoder(platform::KeyedDecoder& coder);
  // Writes the five fields, absent ones included, in the order above.
  void encodeWithCoder(platform::KeyedEncoder& coder) const;

  // Makes the entry's archive form (and the location's) known to keyed archives; safe to call any
  // number of times.
  static void registerArchivableClass();

  const std::optional<std::string>& accountId() const { return accountId_; }
  void setAccountId(std::optional<std::string> v) { accountId_ = std::move(v); }
  const std::optional<platform::Date>& dueDate() const { return dueDate_; }
  void setDueDate(std::optional<platform::Date> v) { dueDate_ = v; }
  const std::optional<platform::Location>& location() const { return location_; }
  void setLocation(std::optional<platform::Location> v) { location_ = v; }
  const std::optional<std::string>& locationName() const { return locationName_; }
  void setLocationName(std::optional<std::string> v) { locationName_ = std::move(v); }
  const std::optional<std::string>& nodeId() const { return nodeId_; }
  void setNodeId(std::optional<std::string> v) { nodeId_ = std::move(v); }

 private:
  std::optional<std::string> accountId_;
  std::optional<platform::Date> dueDate_;
  std::optional<platform::Location> location_;
  std::optional<std::string> locationName_;
  std::optional<std::string> nodeId_;
};
