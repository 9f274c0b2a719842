// Runs one impressions session: starts it, logs the app's impressions into it, sends heartbeats,
// ends it, and restarts it in place when it has grown too old (14 days, or a clock that went back).
// Every impression leaves at once as a batch of its own through the transport.
//
// Session states: NOT_STARTED --startSession--> IN_PROGRESS --endSession--> FINISHED; logImpression
// and sendHeartbeat need IN_PROGRESS. Any other operation is an assertion "cannot <op> in a
// <state> session". Nothing leaves FINISHED: a new session needs a new logger.
//
// Threads: every operation holds the logger's recursive lock for its whole run (the transport's
// sendBatch included), so they may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "impressions.pb.h"
#include "metrics/impressions/YRSClock.h"
#include "metrics/impressions/YRSImpressionBuilder.h"
#include "metrics/impressions/YRSSession.h"

// Where the batches go.
class YRSImpressionTransport {
 public:
  virtual ~YRSImpressionTransport() = default;
  virtual void sendBatch(const std::shared_ptr<YRSImpressionBatch>& batch) = 0;
};

class YRSImpressionLogger;

// Assembles a logger. The clock is the shared system clock unless setClock gives another.
class YRSImpressionLoggerBuilder {
 public:
  YRSImpressionLoggerBuilder() = default;
  YRSImpressionLoggerBuilder(std::shared_ptr<YRSImpressionTransport> transport, YRSSessionInvariants sessionInvariants)
      : transport_(std::move(transport)), sessionInvariants_(std::move(sessionInvariants)) {}

  // A new logger with a session of this builder's invariants and clock.
  std::shared_ptr<YRSImpressionLogger> logger() const;

  const std::shared_ptr<YRSClock>& clock() const { return clock_; }
  void setClock(std::shared_ptr<YRSClock> clock) { clock_ = std::move(clock); }
  const std::shared_ptr<YRSImpressionTransport>& transport() const { return transport_; }
  void setTransport(std::shared_ptr<YRSImpressionTransport> transport) { transport_ = std::move(transport); }
  const YRSSessionInvariants& sessionInvariants() const { return sessionInvariants_; }
  void setSessionInvariants(YRSSessionInvariants sessionInvariants) { sessionInvariants_ = std::move(sessionInvariants); }
  bool isDebugMode() const { return isDebugMode_; }
  void setDebugMode(bool value) { isDebugMode_ = value; }
  void setIsDebugMode(bool value) { isDebugMode_ = value; }

 private:
  std::shared_ptr<YRSClock> clock_ = YRSSystemClock::sharedInstance();
  std::shared_ptr<YRSImpressionTransport> transport_;
  YRSSessionInvariants sessionInvariants_;
  bool isDebugMode_ = false;
};

class YRSImpressionLogger {
 public:
  explicit YRSImpressionLogger(const YRSImpressionLoggerBuilder& builder);

  // Sends the start-of-session impression (716) with the session invariants.
  void startSession();
  // Resets the session when due, then sends the built impression numbered in the session.
  void logImpression(const YRSImpressionBuilder& builder);
  // Resets the session when due; otherwise sends a heartbeat (1153).
  void sendHeartbeat();
  // Sends the end-of-session impression (691); no reset check first.
  void endSession();

  std::shared_ptr<YRSSSessionInvariants> sessionInvariants();
  void addSessionInvariants(const YRSSessionConfiguration& configuration);

  // The current session (it changes on a reset); for callers that hold no other reference to it.
  std::shared_ptr<YRSSession> session();

 private:
  void checkState(YRSSessionState expected, const char* operation) const;
  void buildAndQueueImpression(std::shared_ptr<YRSImpression> impression, bool sendInvariants);
  void sendStartOfSession();
  void logHeartbeatWithEventCode(std::int64_t eventCode);
  bool resetIfNecessary();

  std::recursive_mutex sessionLock_;
  std::shared_ptr<YRSSession> session_;
  std::shared_ptr<YRSImpressionTransport> transport_;
  std::shared_ptr<YRSClock> clock_;
  bool isDebugMode_;
};
