// Sessions: their templates, numbering, batches and age.
#include "metrics/impressions/YRSSession.h"

#include "platform/base/assert.h"
#include "platform/base/format.h"
#include "platform/base/uuid.h"

namespace {

// 14 days in nanoseconds, less one: a session this old or older is reset.
constexpr std::int64_t kMaxSessionAgeNsec = 1209599999999999;

// Each flush hands its queue to the batch and replaces it through this function.
std::shared_ptr<PBMutableArray> emptyQueue() { return PBMutableArray::arrayWithValueType(PBArrayValueTypeObject); }

}  // namespace

// The clock is unused. Both 0 and values outside YRSSessionType fail the assertion.
std::shared_ptr<YRSImpressionBatch> YRSSession::batchFromInvariants(const YRSSessionInvariants& invariants,
                                                                    const YRSClock& /*clock*/) {
  PLATFORM_ASSERT(invariants.sessionType != 0 && YRSSessionTypeIsValidValue(invariants.sessionType),
                  platform::format("must set invariants.sessionType to a valid value; current: %d",
                                   invariants.sessionType)
                      .value_or("must set invariants.sessionType to a valid value"));
  auto batch = YRSImpressionBatch::message();
  batch->sessionInfo()->setSessionType(static_cast<YRSSessionType>(invariants.sessionType));
  batch->impressionSystem()->setVersion(YRSImpressionSystemVersion_V5EventCode);
  if (invariants.appInvariants) {
    auto copy = invariants.appInvariants->copy();
    // The template keeps the result of copy(), not the caller's message.
    batch->sessionInvariants()->setAppInvariants(std::static_pointer_cast<YRSSAppInvariants>(copy));
  }
  // The build label is written only when an app version is given.
  if (invariants.appVersion) batch->sessionInvariants()->buildInfo()->setTarvelCandidateLabel(*invariants.appVersion);
  return batch;
}

// The session id and wall-clock start in microseconds go into the template. Age is measured on
// nsecSinceFixedPoint instead, so shouldReset never uses wall time.
YRSSession::YRSSession(std::shared_ptr<YRSImpressionBatch> batchTemplate, const YRSClock& clock)
    : batchTemplate_(std::move(batchTemplate)), impressionQueue_(emptyQueue()) {
  auto sessionInfo = batchTemplate_->sessionInfo();
  sessionInfo->setSessionId(platform::makeUUIDString());
  sessionInfo->setClientStartTimeUsec(clock.usecSinceEpoch());
  sessionStartTimeNsec_ = clock.nsecSinceFixedPoint();
}

std::shared_ptr<YRSSession> YRSSession::makeWithBatchTemplate(std::shared_ptr<YRSImpressionBatch> batchTemplate,
                                                              const YRSClock& clock) {
  return std::make_shared<YRSSession>(std::move(batchTemplate), clock);
}

std::shared_ptr<YRSSession> YRSSession::makeWithSessionInvariants(const YRSSessionInvariants& invariants,
                                                                  const YRSClock& clock) {
  return makeWithBatchTemplate(batchFromInvariants(invariants, clock), clock);
}

// Only the template carries over, invariants added later included. The counter and heartbeat
// fields take their defaults, and the constructor overwrites the id and start time.
std::shared_ptr<YRSSession> YRSSession::makeWithResetSession(const YRSSession& resetSession, const YRSClock& clock) {
  // A deep copy through the wire format: nothing of the old template is shared.
  auto copy = YRSImpressionBatch::parseFromData(resetSession.batchTemplate_->data());
  return makeWithBatchTemplate(std::move(copy), clock);
}

void YRSSession::enqueueImpression(std::shared_ptr<YRSImpression> impression) {
  impressionQueue_->addObject(std::move(impression));
}

// The current value is returned, then the counter advances: a counter at 5 returns 5 and leaves 6.
std::int64_t YRSSession::reserveNonHeartbeatSeqNum() { return currSeqNum_++; }

// With the counter at 1, lastHeartbeatSeqNum becomes 1 and 1 is returned, leaving the counter at
// 2.
std::int64_t YRSSession::reserveHeartbeatSeqNumWithHeartbeatClientTimeUsec(std::int64_t heartbeatClientTimeUsec) {
  lastHeartbeatSeqNum_ = currSeqNum_;
  lastHeartbeatClientTimeUsec_ = heartbeatClientTimeUsec;
  return currSeqNum_++;
}

// The template is merged into a new message so that it stays unchanged. Clearing the flag drops
// the invariants from this batch only. The queue is moved out and replaced, so no queued
// impression goes into two batches.
std::shared_ptr<YRSImpressionBatch> YRSSession::flushToBatch(bool sendInvariants) {
  PLATFORM_ASSERT(impressionQueue_->count() > 0, "cannot flush an empty impression queue");
  auto batch = YRSImpressionBatch::message();
  batch->mergeFrom(*batchTemplate_);
  if (!sendInvariants) batch->setHasSessionInvariants(false);
  batch->setImpressionsArray(std::move(impressionQueue_));
  impressionQueue_ = emptyQueue();
  return batch;
}

// With the start at 0, a difference of 1209599999999999 ns does not reset, but one nanosecond more
// does, which is exactly 14 days. A start later than now also resets.
bool YRSSession::shouldReset(const YRSClock& clock) const {
  const std::int64_t now = clock.nsecSinceFixedPoint();
  return sessionStartTimeNsec_ > now || now - sessionStartTimeNsec_ > kMaxSessionAgeNsec;
}

std::shared_ptr<YRSSSessionInvariants> YRSSession::sessionInvariants() const {
  auto invariants = YRSSSessionInvariants::message();
  // When the template has no invariants, the result is an empty message.
  if (batchTemplate_->hasSessionInvariants()) invariants->mergeFrom(*batchTemplate_->sessionInvariants());
  return invariants;
}

// The new invariants are merged over the old ones and the old over the new. The results differ
// when a field would be overwritten. For example, a previous jobset A and a new jobset B give B
// against A, which asserts.
void YRSSession::addSessionInvariants(const YRSSSessionInvariants& invariants, bool isDebugMode) {
  if (isDebugMode) {
    auto previous = sessionInvariants();
    auto newOverPrevious = sessionInvariants();
    newOverPrevious->mergeFrom(invariants);
    auto previousOverNew = YRSSSessionInvariants::message();
    previousOverNew->mergeFrom(invariants);
    previousOverNew->mergeFrom(*previous);
    PLATFORM_ASSERT(newOverPrevious->isEqual(*previousOverNew),
                    platform::format("Tried to add SessionInvariants that overwrite previous invariants. %@ vs %@",
                                     previous->description(), invariants.description())
                        .value_or("Tried to add SessionInvariants that overwrite previous invariants."));
  }
  // This merge runs in every mode, after the debug check.
  batchTemplate_->sessionInvariants()->mergeFrom(invariants);
}

std::string YRSSession::stateToString(YRSSessionState state) {
  switch (state) {
    case YRSSessionState::NOT_STARTED:
      return "NOT_STARTED";
    case YRSSessionState::IN_PROGRESS:
      return "IN_PROGRESS";
    case YRSSessionState::FINISHED:
      return "FINISHED";
  }
  // Values outside the three cases, such as a cast from 1, reach this assertion.
  platform::assertionFailed({__func__, __FILE__, __LINE__},
                            platform::format("unknown YRSSessionState %zd", static_cast<std::int64_t>(state))
                                .value_or("unknown YRSSessionState"));
}
