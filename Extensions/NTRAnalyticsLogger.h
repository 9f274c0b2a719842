// The extensions' usage logging: at most one impressions session at a time for the signed-in
// user (log source 128, session type 34, the user's e-mail address or "unknown"), single impression
// codes logged into it, a heartbeat when the program resigns active, and the session ended with an
// event-log flush when the extension closes or the program terminates. It holds an impressions
// logger only while that logger's session is in progress, so the library's state checks cannot
// fail through it; without a session every call does nothing.
//
// The authoriser given with a session is installed process-wide on the event-log logger, and
// answers only for the account whose identity it holds: queued events of any other account wait
// for their own account's authoriser, and "unknown" events are never sent under someone's account.
//
// Threads: main thread only (the application notifications are posted there). Ownership: owned by
// the extension's principal controller; stops observing when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/impressions/YRSImpressionLogger.h"
#include "platform/base/notification_center.h"

// The notes product's log source and session type.
inline constexpr std::int32_t kNTRAnalyticsLogSource = 128;
inline constexpr std::int32_t kNTRAnalyticsSessionType = 34;
// The account name of a session without an e-mail address.
inline constexpr const char* kNTRAnalyticsUnknownAccount = "unknown";

class NTRAnalyticsLogger {
 public:
  // Observes the default centre; logs to the shared event-log logger.
  NTRAnalyticsLogger();
  NTRAnalyticsLogger(platform::NotificationCenter& center, std::shared_ptr<ZVLFellwoodLogger> eventLogger);
  ~NTRAnalyticsLogger();
  NTRAnalyticsLogger(const NTRAnalyticsLogger&) = delete;
  NTRAnalyticsLogger& operator=(const NTRAnalyticsLogger&) = delete;

  // Ends a running session (without a flush), then starts one for the e-mail address.
  void startImpressionsSessionForUser(const std::optional<std::string>& emailAddress,
                                      const std::shared_ptr<NFKFetcherAuthorizationProtocol>& authorizer);
  void startImpressionsSessionForAnonymousUser();
  // One impression of the code, now.
  void logImpression(std::int64_t impressionCode);
  void sendImpressionsHeartbeat();
  // Ends the session, starts an event-log upload and drops the logger.
  void endImpressionsSession();

  // The impressions logger of the running session; null when none runs.
  const std::shared_ptr<YRSImpressionLogger>& logger() const { return logger_; }

 private:
  platform::NotificationCenter& center_;
  std::shared_ptr<ZVLFellwoodLogger> eventLogger_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
  std::shared_ptr<YRSImpressionLogger> logger_;
};
