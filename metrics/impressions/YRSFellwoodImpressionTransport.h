// The impressions transport over the event-log logger: each batch becomes the source extension of
// a LogEvent, logged under one log source and one account name.
//
// Threads: sendBatch only hands the event to the logger, which stamps and queues it on its own
// queue; the transport holds no lock and may be used from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/impressions/YRSImpressionLogger.h"

class YRSFellwoodImpressionTransport final : public YRSImpressionTransport {
 public:
  // Over the shared event-log logger, or the given one.
  YRSFellwoodImpressionTransport(std::int32_t logSource, std::string emailAddress,
                                 std::shared_ptr<ZVLFellwoodLogger> fellwoodLogger = ZVLFellwoodLogger::sharedInstance());

  void sendBatch(const std::shared_ptr<YRSImpressionBatch>& batch) override;

  // Installs on the logger (the shared one unless given) a callback that asks `block` for an
  // account's authoriser and logs "Did NOT find auth for <account>" when it gives none.
  static void setAccountToAuthorizerBlock(
      ZVLAccountToAuthorizerBlock block,
      const std::shared_ptr<ZVLFellwoodLogger>& fellwoodLogger = ZVLFellwoodLogger::sharedInstance());
  static void setApplicationBuild(
      std::string applicationBuild,
      const std::shared_ptr<ZVLFellwoodLogger>& fellwoodLogger = ZVLFellwoodLogger::sharedInstance());
  // Points the logger's uploads at the "/log" path of the event-log service's test host
  // (ZVLFellwoodLogger::testServerURL).
  static void setTestMode(const std::shared_ptr<ZVLFellwoodLogger>& fellwoodLogger = ZVLFellwoodLogger::sharedInstance());

  const std::shared_ptr<ZVLFellwoodLogger>& fellwoodLogger() const { return fellwoodLogger_; }
  void setFellwoodLogger(std::shared_ptr<ZVLFellwoodLogger> logger) { fellwoodLogger_ = std::move(logger); }
  std::int32_t logSource() const { return logSource_; }
  void setLogSource(std::int32_t logSource) { logSource_ = logSource; }
  const std::string& emailAddress() const { return emailAddress_; }
  void setEmailAddress(std::string emailAddress) { emailAddress_ = std::move(emailAddress); }

 private:
  std::shared_ptr<ZVLFellwoodLogger> fellwoodLogger_;
  std::int32_t logSource_;
  std::string emailAddress_;
};
