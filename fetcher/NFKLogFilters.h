// Filters: by the verbose switch, none at all, or by a set of allowed levels.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

#include "fetcher/NFKLogInterfaces.h"
#include "platform/base/notification_center.h"

// The verbose switch: the environment variable "NFKVerboseLogging" when set (on when, trimmed and
// upper-cased, it begins with Y or T, or its leading integer is not 0), else the boolean under that
// key in the standard user defaults.
bool IsVerboseLoggingEnabled();

// Never debug; info only in verbose mode; everything else. The switch is cached and read again on
// every user-defaults change.
class NFKLogLevelFilter : public NFKLogFilter {
 public:
  NFKLogLevelFilter();
  ~NFKLogLevelFilter() override;
  NFKLogLevelFilter(const NFKLogLevelFilter&) = delete;
  NFKLogLevelFilter& operator=(const NFKLogLevelFilter&) = delete;

  bool filterAllowsMessage(const std::string& message, std::int32_t level) override;
  void defaultsChanged(const platform::Notification& notification);
  bool verboseLoggingEnabled() const { return verboseLoggingEnabled_->load(); }

 private:
  // Shared with the notification handler, which may still be running while the filter dies.
  std::shared_ptr<std::atomic<bool>> verboseLoggingEnabled_;
  platform::NotificationCenter::ObserverToken observer_;
};

class NFKLogNoFilter : public NFKLogFilter {
 public:
  bool filterAllowsMessage(const std::string&, std::int32_t) override { return true; }
};

// Allows the levels of a set whose members all lie in 0...4.
class NFKLogAllowedLevelFilter : public NFKLogFilter {
 public:
  // Nothing for an empty set or one with a member above 4.
  static std::shared_ptr<NFKLogAllowedLevelFilter> makeWithAllowedLevels(std::set<std::uint32_t> allowedLevels);
  // All five levels.
  static std::shared_ptr<NFKLogAllowedLevelFilter> make();

  bool filterAllowsMessage(const std::string& message, std::int32_t level) override;
  const std::set<std::uint32_t>& allowedLevels() const { return *allowedLevels_; }

 protected:
  explicit NFKLogAllowedLevelFilter(std::shared_ptr<const std::set<std::uint32_t>> levels)
      : allowedLevels_(std::move(levels)) {}
  static bool isValid(const std::set<std::uint32_t>& levels);

 private:
  std::shared_ptr<const std::set<std::uint32_t>> allowedLevels_;
};

class NFKLogMininumLevelFilter : public NFKLogAllowedLevelFilter {
 public:
  // Levels from the minimum to 4; nothing for a minimum above 4.
  static std::shared_ptr<NFKLogMininumLevelFilter> makeWithMinimumLevel(std::int32_t minimumLevel);

 private:
  using NFKLogAllowedLevelFilter::NFKLogAllowedLevelFilter;
};

class NFKLogMaximumLevelFilter : public NFKLogAllowedLevelFilter {
 public:
  // Levels from 0 to the maximum; nothing for a maximum above 4.
  static std::shared_ptr<NFKLogMaximumLevelFilter> makeWithMaximumLevel(std::int32_t maximumLevel);

 private:
  using NFKLogAllowedLevelFilter::NFKLogAllowedLevelFilter;
};
