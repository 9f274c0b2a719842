// The impressions logger's state machine, numbering and resets.
#include "metrics/impressions/YRSImpressionLogger.h"

#include "platform/base/assert.h"
#include "platform/base/format.h"

// Each call makes a new logger with a session of its own. The builder's clock and transport
// pointers are shared with it.
std::shared_ptr<YRSImpressionLogger> YRSImpressionLoggerBuilder::logger() const {
  return std::make_shared<YRSImpressionLogger>(*this);
}

// The session, with its id and start time, is made here before startSession is called, and it
// starts NOT_STARTED. An invalid session type asserts here.
YRSImpressionLogger::YRSImpressionLogger(const YRSImpressionLoggerBuilder& builder)
    : session_(YRSSession::makeWithSessionInvariants(builder.sessionInvariants(), *builder.clock())),
      transport_(builder.transport()),
      clock_(builder.clock()),
      isDebugMode_(builder.isDebugMode()) {}

// The message names the current state. If formatting fails, the fixed fallback text is used.
void YRSImpressionLogger::checkState(YRSSessionState expected, const char* operation) const {
  if (session_->state() == expected) return;
  platform::assertionFailed({__func__, __FILE__, __LINE__},
                            platform::format("cannot %@ in a %@ session", operation,
                                             YRSSession::stateToString(session_->state()))
                                .value_or("cannot operate in this session state"));
}

// Every impression queued here is flushed at once, so each batch carries the queue of that moment.
// With no transport, the batch is built and dropped.
void YRSImpressionLogger::buildAndQueueImpression(std::shared_ptr<YRSImpression> impression, bool sendInvariants) {
  session_->enqueueImpression(std::move(impression));
  auto batch = session_->flushToBatch(sendInvariants);
  if (transport_) transport_->sendBatch(batch);
}

// The start impression takes a heartbeat number, so later impressions name it as their last
// heartbeat. For a fresh session both numbers are 1.
void YRSImpressionLogger::sendStartOfSession() {
  const std::int64_t time = clock_->usecSinceEpoch();
  const std::int64_t seqNum = session_->reserveHeartbeatSeqNumWithHeartbeatClientTimeUsec(time);
  buildAndQueueImpression(YRSImpressionBuilder::startOfSessionWithSeqNum(seqNum, time), true);
}

// The previous heartbeat's number and time are read before reserving, because reserving overwrites
// them. For example, after a start at 1 and impressions 2 and 3, the heartbeat gets 4 and carries
// 1.
void YRSImpressionLogger::logHeartbeatWithEventCode(std::int64_t eventCode) {
  const std::int64_t time = clock_->usecSinceEpoch();
  const std::int64_t lastSeqNum = session_->lastHeartbeatSeqNum();
  const std::int64_t lastTime = session_->lastHeartbeatClientTimeUsec();
  const std::int64_t seqNum = session_->reserveHeartbeatSeqNumWithHeartbeatClientTimeUsec(time);
  buildAndQueueImpression(
      YRSImpressionBuilder::heartbeatWithEventCode(eventCode, seqNum, time, lastSeqNum, lastTime), true);
}

// The end impression goes out while the old session is still current. The copy then gets a new id
// and its numbering restarts at 1. A new session is NOT_STARTED, so setState is needed or the next
// check fails.
bool YRSImpressionLogger::resetIfNecessary() {
  if (!session_->shouldReset(*clock_)) return false;
  logHeartbeatWithEventCode(YRSESystem_EndOfSession);
  session_ = YRSSession::makeWithResetSession(*session_, *clock_);
  sendStartOfSession();
  session_->setState(YRSSessionState::IN_PROGRESS);
  return true;
}

void YRSImpressionLogger::startSession() {
  std::lock_guard lock(sessionLock_);
  checkState(YRSSessionState::NOT_STARTED, "startSession");
  sendStartOfSession();
  session_->setState(YRSSessionState::IN_PROGRESS);
}

void YRSImpressionLogger::logImpression(const YRSImpressionBuilder& builder) {
  std::lock_guard lock(sessionLock_);
  checkState(YRSSessionState::IN_PROGRESS, "logImpression");
  // The reset comes first, so the impression is numbered in the session it is queued in.
  resetIfNecessary();
  const std::int64_t seqNum = session_->reserveNonHeartbeatSeqNum();
  buildAndQueueImpression(builder.impressionWithSeqNum(seqNum, session_->lastHeartbeatSeqNum()), false);
}

void YRSImpressionLogger::sendHeartbeat() {
  std::lock_guard lock(sessionLock_);
  checkState(YRSSessionState::IN_PROGRESS, "sendHeartbeat");
  // After a reset no heartbeat follows, because the reset has just sent an end and a start.
  if (!resetIfNecessary()) logHeartbeatWithEventCode(YRSESystem_SessionHeartbeat);
}

void YRSImpressionLogger::endSession() {
  std::lock_guard lock(sessionLock_);
  checkState(YRSSessionState::IN_PROGRESS, "endSession");
  // Without a reset check, an over-age session ends as it is.
  logHeartbeatWithEventCode(YRSESystem_EndOfSession);
  session_->setState(YRSSessionState::FINISHED);
}

// This returns a new message, so changes to it never reach the template.
std::shared_ptr<YRSSSessionInvariants> YRSImpressionLogger::sessionInvariants() {
  std::lock_guard lock(sessionLock_);
  return session_->sessionInvariants();
}

void YRSImpressionLogger::addSessionInvariants(const YRSSessionConfiguration& configuration) {
  std::lock_guard lock(sessionLock_);
  // In debug mode, invariants that conflict with earlier ones assert.
  session_->addSessionInvariants(*configuration.sessionInvariants(), isDebugMode_);
}

// After a reset this is a different object from the one returned earlier.
std::shared_ptr<YRSSession> YRSImpressionLogger::session() {
  std::lock_guard lock(sessionLock_);
  return session_;
}
