// Prepares one impression: the caller sets an event code and timing (rarely details and an entry
// point); building checks the working message and hands out a copy numbered by the session.
// Building never changes the working message, so a builder may build more than once.
//
// Threads: one thread at a time. Ownership: the builder owns its working impression; each built
// impression is a new message.
#pragma once

#include <cstdint>
#include <memory>

#include "impressions.pb.h"
#include "metrics/impressions/YRSClock.h"

class YRSImpressionBuilder {
 public:
  // With the shared system clock.
  YRSImpressionBuilder();
  explicit YRSImpressionBuilder(std::shared_ptr<YRSClock> clock);

  // Writes the code into both impressionCode (as an enumeration value, unchecked) and eventCode.
  void setEventCode(std::int64_t eventCode);
  void setImpressionCode(std::int64_t impressionCode) { setEventCode(impressionCode); }
  // Replace the timing info by instant timing at the time (microseconds since 1970) or now.
  void setInstantTimingInfoToClientTimeUsec(std::int64_t clientTimeUsec);
  void setInstantTimingInfoToSystemTime();
  // Replace the timing info by elapsed timing starting at the time or now.
  void setElapsedStartTimeToTime(std::int64_t startClientTimeUsec);
  void setElapsedStartTimeToSystemTime();
  // Ends the elapsed timing now; the timing must be elapsed already (an assertion otherwise).
  void setElapsedEndTimeToSystemTime();
  void setDetails(std::shared_ptr<YRSDImpressionDetails> details);
  void setEntryPoint(YRSEntryPoint entryPoint);

  // A checked deep copy of the working impression (through the wire format) with the sequence
  // number, and the last heartbeat's number when given. A missing code or timing is an assertion.
  std::shared_ptr<YRSImpression> impressionWithSeqNum(std::int64_t seqNum) const;
  std::shared_ptr<YRSImpression> impressionWithSeqNum(std::int64_t seqNum, std::int64_t lastHeartbeatSeqNum) const;

  // The session's start (code 716) numbered n at time t, on the shared clock.
  static std::shared_ptr<YRSImpression> startOfSessionWithSeqNum(std::int64_t seqNum, std::int64_t clientTimeUsec);
  // A heartbeat-type impression (1153 heartbeat, 691 end) that carries the previous heartbeat's
  // number and time.
  static std::shared_ptr<YRSImpression> heartbeatWithEventCode(std::int64_t eventCode, std::int64_t seqNum,
                                                               std::int64_t clientTimeUsec,
                                                               std::int64_t lastHeartbeatSeqNum,
                                                               std::int64_t lastHeartbeatClientTimeUsec);

  const std::shared_ptr<YRSClock>& clock() const { return clock_; }
  void setClock(std::shared_ptr<YRSClock> clock) { clock_ = std::move(clock); }
  const std::shared_ptr<YRSImpression>& impression() const { return impression_; }
  void setImpression(std::shared_ptr<YRSImpression> impression) { impression_ = std::move(impression); }

 private:
  void checkBuildable() const;
  std::shared_ptr<YRSImpression> copyOfImpression() const;

  std::shared_ptr<YRSClock> clock_;
  std::shared_ptr<YRSImpression> impression_;
};
