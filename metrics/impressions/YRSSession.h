// One impressions session: its identity (a random session id and a start time), the numbering of
// its impressions, its last heartbeat and the impressions waiting to be sent, which it turns into
// batches. Also the session's input value YRSSessionInvariants and YRSSessionConfiguration.
//
// Threads: a session does no locking of its own; the impressions logger uses it under its lock.
// Ownership: the session owns its batch template; batches it hands out are new messages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "impressions.pb.h"
#include "metrics/impressions/YRSClock.h"

enum class YRSSessionState : std::int64_t { NOT_STARTED = 0, IN_PROGRESS = 2, FINISHED = 3 };

// What the app tells about every session: its type and, optionally, app invariants and version.
struct YRSSessionInvariants {
  YRSSessionInvariants() = default;
  explicit YRSSessionInvariants(std::int32_t sessionType) : sessionType(sessionType) {}

  std::int32_t sessionType = 0;  // a YRSSessionType value
  std::shared_ptr<YRSSAppInvariants> appInvariants;
  std::optional<std::string> appVersion;
};

// Session invariants assembled field by field.
class YRSSessionConfiguration {
 public:
  YRSSessionConfiguration() : sessionInvariants_(YRSSSessionInvariants::message()) {}
  void setAppInvariants(std::shared_ptr<YRSSAppInvariants> appInvariants) {
    sessionInvariants_->setAppInvariants(std::move(appInvariants));
  }
  void setInitialConnectivity(YRSNetworkType value) { sessionInvariants_->setInitialConnectivity(value); }
  void setJobset(Jobset value) { sessionInvariants_->setJobset(value); }
  void setUserChannel(YRSUserChannel value) { sessionInvariants_->setUserChannel(value); }
  const std::shared_ptr<YRSSSessionInvariants>& sessionInvariants() const { return sessionInvariants_; }

 private:
  std::shared_ptr<YRSSSessionInvariants> sessionInvariants_;
};

class YRSSession {
 public:
  // The part of every batch that does not change. The session type must be a valid
  // YRSSessionType other than 0 (an assertion otherwise).
  static std::shared_ptr<YRSImpressionBatch> batchFromInvariants(const YRSSessionInvariants& invariants,
                                                                 const YRSClock& clock);

  // Adopts the template itself (not a copy) and writes a new session id and start time into it.
  static std::shared_ptr<YRSSession> makeWithBatchTemplate(std::shared_ptr<YRSImpressionBatch> batchTemplate,
                                                           const YRSClock& clock);
  static std::shared_ptr<YRSSession> makeWithSessionInvariants(const YRSSessionInvariants& invariants,
                                                               const YRSClock& clock);
  // The old session's type, version and invariants with a new id, start time and numbering.
  static std::shared_ptr<YRSSession> makeWithResetSession(const YRSSession& resetSession, const YRSClock& clock);

  void enqueueImpression(std::shared_ptr<YRSImpression> impression);
  // The next number; the counter advances.
  std::int64_t reserveNonHeartbeatSeqNum();
  // The next number, remembered with the time as the last heartbeat; the counter advances.
  std::int64_t reserveHeartbeatSeqNumWithHeartbeatClientTimeUsec(std::int64_t heartbeatClientTimeUsec);
  // A new batch of the queued impressions in queue order, with the session invariants only when
  // asked; the queue is emptied. An empty queue is an assertion.
  std::shared_ptr<YRSImpressionBatch> flushToBatch(bool sendInvariants);
  // True when the clock went back behind the start, or 14 days or more have passed since it.
  bool shouldReset(const YRSClock& clock) const;

  // A new message holding the template's session invariants.
  std::shared_ptr<YRSSSessionInvariants> sessionInvariants() const;
  // Merges the invariants into the template's (creating them when it has none). In debug mode
  // invariants that would overwrite earlier ones are an assertion.
  void addSessionInvariants(const YRSSSessionInvariants& invariants, bool isDebugMode);

  // "NOT_STARTED", "IN_PROGRESS" or "FINISHED"; another value is an assertion.
  static std::string stateToString(YRSSessionState state);

  YRSSessionState state() const { return state_; }
  void setState(YRSSessionState state) { state_ = state; }
  std::int64_t currSeqNum() const { return currSeqNum_; }
  void setCurrSeqNum(std::int64_t value) { currSeqNum_ = value; }
  std::int64_t sessionStartTimeNsec() const { return sessionStartTimeNsec_; }
  void setSessionStartTimeNsec(std::int64_t value) { sessionStartTimeNsec_ = value; }
  std::int64_t lastHeartbeatSeqNum() const { return lastHeartbeatSeqNum_; }
  std::int64_t lastHeartbeatClientTimeUsec() const { return lastHeartbeatClientTimeUsec_; }
  const std::shared_ptr<PBMutableArray>& impressionQueue() const { return impressionQueue_; }
  const std::shared_ptr<YRSImpressionBatch>& batchTemplate() const { return batchTemplate_; }

  YRSSession(std::shared_ptr<YRSImpressionBatch> batchTemplate, const YRSClock& clock);

 private:
  std::shared_ptr<YRSImpressionBatch> batchTemplate_;
  YRSSessionState state_ = YRSSessionState::NOT_STARTED;
  std::int64_t currSeqNum_ = 1;
  std::int64_t lastHeartbeatSeqNum_ = 0;
  std::int64_t lastHeartbeatClientTimeUsec_ = 0;
  std::shared_ptr<PBMutableArray> impressionQueue_;
  std::int64_t sessionStartTimeNsec_ = 0;
};
