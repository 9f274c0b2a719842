// The analytics adapter over the impressions logger and the event-log logger.
#include "Extensions/NTRAnalyticsLogger.h"

#include "metrics/impressions/YRSFellwoodImpressionTransport.h"
#include "platform/base/application.h"

// Delegates to the main constructor with the default notification centre and the shared event-log
// logger.
NTRAnalyticsLogger::NTRAnalyticsLogger()
    : NTRAnalyticsLogger(platform::NotificationCenter::defaultCenter(), ZVLFellwoodLogger::sharedInstance()) {}

// The centre is held by reference and is never copied, so it must outlive the adapter. The
// event-log logger is shared with the transports this adapter creates.
NTRAnalyticsLogger::NTRAnalyticsLogger(platform::NotificationCenter& center,
                                       std::shared_ptr<ZVLFellwoodLogger> eventLogger)
    : center_(center), eventLogger_(std::move(eventLogger)) {
  // Both notifications arrive on the main thread, where the adapter lives; the destructor removes
  // the observers before the adapter goes.
  observers_.push_back(center_.addObserver(platform::kApplicationWillResignActiveNotification, nullptr, nullptr,
                                           [this](const platform::Notification&) { sendImpressionsHeartbeat(); }));
  observers_.push_back(center_.addObserver(platform::kApplicationWillTerminateNotification, nullptr, nullptr,
                                           [this](const platform::Notification&) { endImpressionsSession(); }));
}

NTRAnalyticsLogger::~NTRAnalyticsLogger() {
  // Removes each token the constructor registered, so neither callback can run on a destroyed
  // adapter.
  for (const auto& observer : observers_) center_.removeObserver(observer);
}

void NTRAnalyticsLogger::startImpressionsSessionForUser(
    const std::optional<std::string>& emailAddress, const std::shared_ptr<NFKFetcherAuthorizationProtocol>& authorizer) {
  // Ending the old session here keeps only one session at a time. There is no flush at this point,
  // unlike in endImpressionsSession.
  if (logger_) logger_->endSession();

  auto transport = std::make_shared<YRSFellwoodImpressionTransport>(
      kNTRAnalyticsLogSource, emailAddress.value_or(kNTRAnalyticsUnknownAccount), eventLogger_);
  if (authorizer) {
    // Only for its own account: another account's queued events are never sent with this token.
    const std::optional<std::string> owner = authorizer->userEmail();
    YRSFellwoodImpressionTransport::setAccountToAuthorizerBlock(
        [authorizer, owner](const std::string& account) -> std::shared_ptr<NFKFetcherAuthorizationProtocol> {
          // Example: an owner "a@x" answers only for account "a@x". With no owner, every account
          // gets null.
          if (owner && account == *owner) return authorizer;
          return nullptr;
        },
        eventLogger_);
  }

  YRSImpressionLoggerBuilder builder(std::move(transport), YRSSessionInvariants(kNTRAnalyticsSessionType));
  logger_ = builder.logger();
  // logger_ is set only for a started session. Every other method tests logger_ before using it.
  logger_->startSession();
}

void NTRAnalyticsLogger::startImpressionsSessionForAnonymousUser() {
  startImpressionsSessionForUser(std::nullopt, nullptr);
}

void NTRAnalyticsLogger::logImpression(std::int64_t impressionCode) {
  // Without a session the impression is dropped, not queued.
  if (!logger_) return;
  YRSImpressionBuilder builder;
  builder.setImpressionCode(impressionCode);
  builder.setInstantTimingInfoToSystemTime();
  logger_->logImpression(builder);
}

void NTRAnalyticsLogger::sendImpressionsHeartbeat() {
  if (logger_) logger_->sendHeartbeat();
}

void NTRAnalyticsLogger::endImpressionsSession() {
  if (!logger_) return;
  logger_->endSession();
  // Starts the upload of whatever the event log holds, with no completion to wait on.
  eventLogger_->flushWithCompletionHandler(nullptr);
  // Resetting the logger turns every later call into a no-op until a new session starts.
  logger_.reset();
}
