// Building impressions: timing, checks and the numbered copy.
#include "metrics/impressions/YRSImpressionBuilder.h"

#include "platform/base/assert.h"
#include "platform/base/format.h"

// Uses the shared system clock. A test passes its own clock to the other constructor, and every
// system-time setter reads that clock.
YRSImpressionBuilder::YRSImpressionBuilder() : YRSImpressionBuilder(YRSSystemClock::sharedInstance()) {}

YRSImpressionBuilder::YRSImpressionBuilder(std::shared_ptr<YRSClock> clock)
    : clock_(std::move(clock)), impression_(YRSImpression::message()) {}

void YRSImpressionBuilder::setEventCode(std::int64_t eventCode) {
  // An app code (9000 to 9244) is no YRSImpressionCode value: it is written as it is, and the
  // copy made when building keeps it as an unrecognised field 2.
  impression_->setImpressionCode(static_cast<YRSImpressionCode>(static_cast<std::int32_t>(eventCode)));
  // The full 64-bit value goes into eventCode, the field checkBuildable requires.
  impression_->setEventCode(eventCode);
}

void YRSImpressionBuilder::setInstantTimingInfoToClientTimeUsec(std::int64_t clientTimeUsec) {
  auto timing = YRSClientTimingInfo::message();
  timing->setTimingType(YRSClientTimingInfo_TimingType_Instant);
  timing->instantTiming()->setClientTimeUsec(clientTimeUsec);
  // Replaces any earlier timing, instant or elapsed, with a new message.
  impression_->setClientTimingInfo(std::move(timing));
}

void YRSImpressionBuilder::setInstantTimingInfoToSystemTime() {
  setInstantTimingInfoToClientTimeUsec(clock_->usecSinceEpoch());
}

void YRSImpressionBuilder::setElapsedStartTimeToTime(std::int64_t startClientTimeUsec) {
  auto timing = YRSClientTimingInfo::message();
  timing->setTimingType(YRSClientTimingInfo_TimingType_Elapsed);
  timing->elapsedTiming()->setStartClientTimeUsec(startClientTimeUsec);
  // The new elapsed timing has no end yet, so checkBuildable fails until
  // setElapsedEndTimeToSystemTime is called.
  impression_->setClientTimingInfo(std::move(timing));
}

void YRSImpressionBuilder::setElapsedStartTimeToSystemTime() { setElapsedStartTimeToTime(clock_->usecSinceEpoch()); }

void YRSImpressionBuilder::setElapsedEndTimeToSystemTime() {
  const bool elapsed = impression_->hasClientTimingInfo() &&
                       impression_->clientTimingInfo()->timingType() == YRSClientTimingInfo_TimingType_Elapsed &&
                       impression_->clientTimingInfo()->hasElapsedTiming();
  // Either start setter satisfies this. After an instant setter, or before any timing, the
  // assertion fires.
  PLATFORM_ASSERT(elapsed, "must call setElapsedStartTimeToSystemTime first");
  // A second call overwrites the end with the later time.
  impression_->clientTimingInfo()->elapsedTiming()->setEndClientTimeUsec(clock_->usecSinceEpoch());
}

void YRSImpressionBuilder::setDetails(std::shared_ptr<YRSDImpressionDetails> details) {
  impression_->setEventDetails(std::move(details));
}

void YRSImpressionBuilder::setEntryPoint(YRSEntryPoint entryPoint) { impression_->setEntryPoint(entryPoint); }

// Runs on every build. E.g. instant timing with a time passes, while elapsed timing with only a
// start fails the end check.
void YRSImpressionBuilder::checkBuildable() const {
  PLATFORM_ASSERT(impression_->hasEventCode(), "must call setEventCode before build");
  PLATFORM_ASSERT(impression_->hasClientTimingInfo(), "impressions must have timing info");
  const auto timing = impression_->clientTimingInfo();
  switch (timing->timingType()) {
    case YRSClientTimingInfo_TimingType_UndefinedTimingTime:
      PLATFORM_ASSERT(false, "missing timingType value");
      break;
    case YRSClientTimingInfo_TimingType_Instant:
      PLATFORM_ASSERT(timing->instantTiming()->hasClientTimeUsec(), "instant timing without timestamp");
      break;
    case YRSClientTimingInfo_TimingType_Elapsed:
      PLATFORM_ASSERT(timing->elapsedTiming()->hasStartClientTimeUsec(), "instant timing without start timestamp");
      PLATFORM_ASSERT(timing->elapsedTiming()->hasEndClientTimeUsec(), "instant timing without end timestamp");
      break;
    default:
      PLATFORM_ASSERT(false, platform::format("unknown timingType value %d", static_cast<std::int32_t>(timing->timingType()))
                                 .value_or("unknown timingType value"));
  }
}

std::shared_ptr<YRSImpression> YRSImpressionBuilder::copyOfImpression() const {
  checkBuildable();
  // The message goes through its serialised bytes, so the returned copy shares no message objects
  // with the builder.
  return YRSImpression::parseFromData(impression_->data());
}

std::shared_ptr<YRSImpression> YRSImpressionBuilder::impressionWithSeqNum(std::int64_t seqNum) const {
  auto impression = copyOfImpression();
  // The sequence number is set only on the copy, so one builder can stamp many impressions, e.g. 5
  // and then 6.
  impression->setSequenceNumber(seqNum);
  return impression;
}

std::shared_ptr<YRSImpression> YRSImpressionBuilder::impressionWithSeqNum(std::int64_t seqNum,
                                                                          std::int64_t lastHeartbeatSeqNum) const {
  // Builds on the one-number overload, then adds the last heartbeat's sequence number.
  auto impression = impressionWithSeqNum(seqNum);
  impression->setLastHeartbeatSequenceNumber(lastHeartbeatSeqNum);
  return impression;
}

std::shared_ptr<YRSImpression> YRSImpressionBuilder::startOfSessionWithSeqNum(std::int64_t seqNum,
                                                                              std::int64_t clientTimeUsec) {
  // A new builder on the shared system clock; the event time comes from the argument, not from the
  // clock.
  YRSImpressionBuilder builder;
  builder.setEventCode(YRSESystem_StartOfSession);
  builder.setInstantTimingInfoToClientTimeUsec(clientTimeUsec);
  return builder.impressionWithSeqNum(seqNum);
}

std::shared_ptr<YRSImpression> YRSImpressionBuilder::heartbeatWithEventCode(std::int64_t eventCode, std::int64_t seqNum,
                                                                            std::int64_t clientTimeUsec,
                                                                            std::int64_t lastHeartbeatSeqNum,
                                                                            std::int64_t lastHeartbeatClientTimeUsec) {
  YRSImpressionBuilder builder;
  builder.setEventCode(eventCode);
  builder.setInstantTimingInfoToClientTimeUsec(clientTimeUsec);
  auto details = YRSDImpressionDetails::message();
  // The previous heartbeat's time goes into the details, and its sequence number goes into the
  // impression's own field through the two-number overload.
  details->impressionSystem()->setLastHeartbeatClientTimeUsec(lastHeartbeatClientTimeUsec);
  builder.setDetails(std::move(details));
  return builder.impressionWithSeqNum(seqNum, lastHeartbeatSeqNum);
}
