// Impression sessions: their identity and template, numbering, batches, age and resets.
#include <gtest/gtest.h>

#include "ImpressionTestSupport.h"
#include "metrics/impressions/YRSSession.h"
#include "platform/base/assert.h"

namespace {

using impressionstest::ManualClock;

// Only the sequence number is set, which is enough for the flush tests to check the order that
// impressions come out in.
std::shared_ptr<YRSImpression> impressionNumbered(std::int64_t seqNum) {
  auto impression = YRSImpression::message();
  impression->setSequenceNumber(seqNum);
  return impression;
}

TEST(ImpressionSession, NewSessionStartsNumberingAtOneWithAFreshIdentity) {
  ManualClock clock;
  // Two sessions are made from identical invariants at the same clock reading, so any difference
  // in their ids can only come from the session itself.
  auto first = YRSSession::makeWithSessionInvariants(YRSSessionInvariants(34), clock);
  auto second = YRSSession::makeWithSessionInvariants(YRSSessionInvariants(34), clock);

  EXPECT_EQ(first->currSeqNum(), 1);
  EXPECT_EQ(first->state(), YRSSessionState::NOT_STARTED);
  EXPECT_EQ(first->impressionQueue()->count(), 0u);
  // The start times are read from the clock at creation; ManualClock starts at 5'000'000'000'000
  // ns and 1'700'000'000'000'000 us, and nothing here moves it.
  EXPECT_EQ(first->sessionStartTimeNsec(), clock.nsec);
  const auto info = first->batchTemplate()->sessionInfo();
  // Only the id's length of 36 characters and its uniqueness are checked, not its format.
  EXPECT_EQ(info->sessionId().size(), 36u);
  EXPECT_NE(info->sessionId(), second->batchTemplate()->sessionInfo()->sessionId());
  EXPECT_EQ(info->clientStartTimeUsec(), clock.usec);
  EXPECT_EQ(info->sessionType(), YRSSessionType_VellIos);
  EXPECT_EQ(first->batchTemplate()->impressionSystem()->version(), YRSImpressionSystemVersion_V5EventCode);
  // Invariants built from only a session type leave the template without any; the flush test sets
  // appVersion to get some.
  EXPECT_FALSE(first->batchTemplate()->hasSessionInvariants());
}

TEST(ImpressionSession, HeartbeatReservationRemembersItsNumberAndTimeAndPlainOnesDoNot) {
  ManualClock clock;
  auto session = YRSSession::makeWithSessionInvariants(YRSSessionInvariants(34), clock);
  // Heartbeat and plain reservations draw from one counter (1, 2, 3 here), which leaves currSeqNum
  // at 4, the next number to hand out.
  EXPECT_EQ(session->reserveHeartbeatSeqNumWithHeartbeatClientTimeUsec(777), 1);
  EXPECT_EQ(session->lastHeartbeatSeqNum(), 1);
  EXPECT_EQ(session->lastHeartbeatClientTimeUsec(), 777);
  // A plain reservation advances the counter but leaves the heartbeat bookkeeping at 1 and 777.
  EXPECT_EQ(session->reserveNonHeartbeatSeqNum(), 2);
  EXPECT_EQ(session->lastHeartbeatSeqNum(), 1);
  EXPECT_EQ(session->lastHeartbeatClientTimeUsec(), 777);
  EXPECT_EQ(session->reserveHeartbeatSeqNumWithHeartbeatClientTimeUsec(888), 3);
  EXPECT_EQ(session->lastHeartbeatSeqNum(), 3);
  EXPECT_EQ(session->currSeqNum(), 4);
}

TEST(ImpressionSession, ResetIsDueAtFourteenDaysOrWhenTheClockWentBack) {
  // 1209600000000000 ns is 14 × 86400 s × 10^9, so one nanosecond under fourteen days keeps the
  // session and exactly fourteen days resets it.
  struct Case {
    std::int64_t elapsedNsec;
    bool reset;
  } cases[] = {
      {0, false},
      {1209599999999999, false},
      {1209600000000000, true},
      {-1, true},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    auto session = YRSSession::makeWithSessionInvariants(YRSSessionInvariants(34), clock);
    // Each case gets a fresh clock and session, so the offset is measured from creation; a reading
    // below the creation time (-1) also forces a reset.
    clock.nsec += c.elapsedNsec;
    EXPECT_EQ(session->shouldReset(clock), c.reset) << c.elapsedNsec;
  }
}

TEST(ImpressionSession, FlushMakesOneBatchOfTheQueueAndSendsInvariantsOnlyWhenAsked) {
  ManualClock clock;
  YRSSessionInvariants invariants(34);
  invariants.appVersion = "5.1";
  auto session = YRSSession::makeWithSessionInvariants(invariants, clock);
  ASSERT_TRUE(session->batchTemplate()->hasSessionInvariants());

  // The same session is flushed twice, first without and then with invariants, which also shows
  // that the first flush emptied the queue before the second round.
  for (bool sendInvariants : {false, true}) {
    session->enqueueImpression(impressionNumbered(1));
    session->enqueueImpression(impressionNumbered(2));
    // The flag only chooses whether this batch carries the template's invariants; the template
    // keeps them either way, as the check after the loop shows.
    auto batch = session->flushToBatch(sendInvariants);
    EXPECT_EQ(batch->hasSessionInvariants(), sendInvariants);
    if (sendInvariants) {
      // appVersion given in YRSSessionInvariants comes out as buildInfo's tarvelCandidateLabel.
      EXPECT_EQ(batch->sessionInvariants()->buildInfo()->tarvelCandidateLabel(), "5.1");
    }
    EXPECT_EQ(batch->sessionInfo()->sessionId(), session->batchTemplate()->sessionInfo()->sessionId());
    EXPECT_EQ(batch->sessionInfo()->sessionType(), 34);
    EXPECT_EQ(batch->impressionSystem()->version(), 5);
    ASSERT_EQ(batch->impressionsArray()->count(), 2u);
    // Impressions keep their enqueue order, so index 1 holds the one numbered 2; these numbers are
    // set by hand, not reserved from the session.
    EXPECT_EQ(std::static_pointer_cast<YRSImpression>(batch->impressionsArray()->objectAtIndex(1))->sequenceNumber(), 2);
    EXPECT_EQ(session->impressionQueue()->count(), 0u);
    // The batch shares nothing that the template's next batches change.
    batch->sessionInfo()->setSessionId("changed");
    // Changing the flushed batch's session info must not reach the template, so each flush has to
    // hand out its own session info.
    EXPECT_NE(session->batchTemplate()->sessionInfo()->sessionId(), "changed");
  }
  EXPECT_TRUE(session->batchTemplate()->hasSessionInvariants()) << "the template keeps its invariants";
}

TEST(ImpressionSession, ResetSessionKeepsTypeAndInvariantsWithNewIdentityAndNumbering) {
  ManualClock clock;
  YRSSessionInvariants invariants(34);
  invariants.appVersion = "5.1";
  auto old = YRSSession::makeWithSessionInvariants(invariants, clock);
  // Moving the old session on in numbering and state shows that the reset copies neither.
  old->reserveNonHeartbeatSeqNum();
  old->setState(YRSSessionState::IN_PROGRESS);
  // Both readings move, so the reset's start times can be told apart from the old session's.
  clock.nsec += 1000;
  clock.usec += 1;

  auto reset = YRSSession::makeWithResetSession(*old, clock);
  EXPECT_EQ(reset->batchTemplate()->sessionInfo()->sessionType(), 34);
  EXPECT_EQ(reset->batchTemplate()->sessionInvariants()->buildInfo()->tarvelCandidateLabel(), "5.1");
  EXPECT_NE(reset->batchTemplate()->sessionInfo()->sessionId(), old->batchTemplate()->sessionInfo()->sessionId());
  EXPECT_EQ(reset->batchTemplate()->sessionInfo()->clientStartTimeUsec(), clock.usec);
  EXPECT_EQ(reset->sessionStartTimeNsec(), clock.nsec);
  EXPECT_EQ(reset->currSeqNum(), 1);
  EXPECT_EQ(reset->state(), YRSSessionState::NOT_STARTED);
  // The reset builds its own template object, so changes to one session's template do not reach
  // the other.
  EXPECT_NE(reset->batchTemplate(), old->batchTemplate());
}

TEST(ImpressionSession, AddedInvariantsMergeIntoATemplateWithoutAnyAndConflictsFailInDebugMode) {
  ManualClock clock;
  auto session = YRSSession::makeWithSessionInvariants(YRSSessionInvariants(34), clock);
  auto jobset = YRSSSessionInvariants::message();
  jobset->setJobset(Jobset_Prod);
  // The second argument turns on the debug check; merging into a template that has no invariants
  // cannot conflict.
  session->addSessionInvariants(*jobset, true);
  EXPECT_EQ(session->sessionInvariants()->jobset(), Jobset_Prod);

  auto channel = YRSSSessionInvariants::message();
  channel->setUserChannel(YRSUserChannel_Dogfood);
  session->addSessionInvariants(*channel, true);  // another field: no conflict
  EXPECT_EQ(session->sessionInvariants()->userChannel(), YRSUserChannel_Dogfood);

  auto other = YRSSSessionInvariants::message();
  other->setJobset(Jobset_Canary);
  {
    // Within this scope assertion failures throw AssertionFailure, so the conflict can be caught
    // and its text checked.
    platform::ScopedThrowingAssertions throwing;
    try {
      // The jobset is already Prod, so Canary is a second value for the same field and counts as
      // an overwrite.
      session->addSessionInvariants(*other, true);
      FAIL() << "a conflicting jobset must fail in debug mode";
    } catch (const platform::AssertionFailure& failure) {
      EXPECT_NE(failure.message().find("Tried to add SessionInvariants that overwrite previous invariants."),
                std::string::npos);
    }
  }
  session->addSessionInvariants(*other, false);  // outside debug mode the later value wins
  EXPECT_EQ(session->sessionInvariants()->jobset(), Jobset_Canary);
}

TEST(ImpressionSession, MisuseIsAnAssertionWithItsText) {
  ManualClock clock;
  // One scope covers the whole table, so each misuse throws instead of ending the process.
  platform::ScopedThrowingAssertions throwing;
  struct Case {
    const char* what;
    std::function<void()> misuse;
    std::string message;
  } cases[] = {
      {"type 0", [&] { YRSSession::batchFromInvariants(YRSSessionInvariants(0), clock); },
       "must set invariants.sessionType to a valid value; current: 0"},
      {"type 85", [&] { YRSSession::batchFromInvariants(YRSSessionInvariants(85), clock); },
       "must set invariants.sessionType to a valid value; current: 85"},
      {"empty flush",
       [&] { YRSSession::makeWithSessionInvariants(YRSSessionInvariants(34), clock)->flushToBatch(false); },
       "cannot flush an empty impression queue"},
      {"state 1", [] { YRSSession::stateToString(static_cast<YRSSessionState>(1)); }, "unknown YRSSessionState 1"},
  };
  // A case that returns normally is recorded as a failure, and the loop goes on so that every
  // message is still checked.
  for (const Case& c : cases) {
    try {
      c.misuse();
      ADD_FAILURE() << c.what << ": no assertion";
    } catch (const platform::AssertionFailure& failure) {
      EXPECT_EQ(failure.message(), c.message) << c.what;
    }
  }
  // The cast of 1 exists only to reach the unknown branch; a real state converts to its enumerator
  // name.
  EXPECT_EQ(YRSSession::stateToString(YRSSessionState::IN_PROGRESS), "IN_PROGRESS");
}

}  // namespace
