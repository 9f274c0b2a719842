// The impression builder: the bytes of built impressions (checked with protoc), an app code kept
// as an unrecognised field by the copy, timing replacement, and the checks before building.
#include <gtest/gtest.h>

#include "../../ProtocolBuffers2/tests/ProtocPeer.h"
#include "ImpressionTestSupport.h"
#include "metrics/impressions/YRSImpressionBuilder.h"
#include "platform/base/assert.h"

namespace {

using impressionstest::ManualClock;

// A client time in microseconds; the decoded dumps below show it unchanged, nested inside field 8.
constexpr std::int64_t T = 1700000000123456;

// Dumps the impression's serialised bytes as protoc's raw decode, field numbers with their values,
// so the tests compare exact wire contents and field order.
std::string decoded(const YRSImpression& impression) { return ProtocDecodeRaw(impression.data()->bytes()); }

TEST(ImpressionBuilder, AppCodeImpressionWritesItsCodeLastAsAnUnrecognisedField) {
  YRSImpressionBuilder builder(std::make_shared<ManualClock>());
  builder.setEventCode(9065);
  builder.setInstantTimingInfoToClientTimeUsec(T);
  auto impression = builder.impressionWithSeqNum(2, 1);

  EXPECT_FALSE(impression->hasImpressionCode());
  EXPECT_EQ(impression->impressionCode(), YRSImpressionCode_UndefinedImpressionCode);
  EXPECT_EQ(impression->eventCode(), 9065);
  // Traced: sequence number 2 lands in field 3, last heartbeat 1 in field 6, time T nested in
  // field 8 and the event code in field 10; the code then appears again in field 2 after every
  // known field, which is why hasImpressionCode stays false while eventCode still reads 9065.
  EXPECT_EQ(decoded(*impression),
            "3: 2\n6: 1\n8 {\n  1 {\n    1: 1700000000123456\n  }\n  3: 1\n}\n10: 9065\n2: 9065\n");
}

TEST(ImpressionBuilder, SessionImpressionsKeepTheirCodeInFieldTwo) {
  auto start = YRSImpressionBuilder::startOfSessionWithSeqNum(1, T);
  // A session start carries its code 716 in both field 2 and field 10, and it has no field 6
  // because no heartbeat precedes it.
  EXPECT_EQ(decoded(*start), "2: 716\n3: 1\n8 {\n  1 {\n    1: 1700000000123456\n  }\n  3: 1\n}\n10: 716\n");

  auto heartbeat = YRSImpressionBuilder::heartbeatWithEventCode(1153, 3, T, 1, 42);
  // The arguments map as code 1153, sequence 3 (field 3), time T, last heartbeat sequence 1 (field
  // 6) and 42, which lands nested in field 5 under 3 and 1.
  EXPECT_EQ(decoded(*heartbeat),
            "2: 1153\n3: 3\n5 {\n  3 {\n    1: 42\n  }\n}\n6: 1\n8 {\n  1 {\n    1: 1700000000123456\n  }\n  3: 1\n}\n"
            "10: 1153\n");
}

TEST(ImpressionBuilder, BuildsAgainWithOtherNumbersFromAnUnchangedWorkingImpression) {
  YRSImpressionBuilder builder(std::make_shared<ManualClock>());
  builder.setImpressionCode(9098);
  builder.setInstantTimingInfoToSystemTime();
  // Snapshot of the working impression: building must copy it, so neither build changes it or the
  // other build.
  const auto before = builder.impression()->data()->bytes();
  auto first = builder.impressionWithSeqNum(2, 1);
  auto second = builder.impressionWithSeqNum(5, 3);
  EXPECT_EQ(builder.impression()->data()->bytes(), before);
  // The expected time is a fresh ManualClock's starting value, so the time comes from the
  // builder's clock rather than the real one.
  EXPECT_EQ(first->clientTimingInfo()->instantTiming()->clientTimeUsec(), ManualClock().usec);
  EXPECT_NE(first, second);
  second->setSequenceNumber(2);
  second->setLastHeartbeatSequenceNumber(1);
  // Once the two numbers match, the bytes match, so the two builds differ only in their sequence
  // and last heartbeat numbers.
  EXPECT_EQ(first->data()->bytes(), second->data()->bytes());
}

TEST(ImpressionBuilder, InstantTimingReplacesElapsedTimingEntirely) {
  auto clock = std::make_shared<ManualClock>();
  YRSImpressionBuilder builder(clock);
  builder.setEventCode(9100);
  builder.setElapsedStartTimeToSystemTime();
  // Advancing the shared clock by 500 between the two setters makes end minus start exactly 500.
  clock->usec += 500;
  builder.setElapsedEndTimeToSystemTime();
  auto elapsed = builder.impressionWithSeqNum(1)->clientTimingInfo();
  EXPECT_EQ(elapsed->timingType(), YRSClientTimingInfo_TimingType_Elapsed);
  EXPECT_EQ(elapsed->elapsedTiming()->endClientTimeUsec() - elapsed->elapsedTiming()->startClientTimeUsec(), 500);

  builder.setInstantTimingInfoToClientTimeUsec(T);
  auto instant = builder.impressionWithSeqNum(1)->clientTimingInfo();
  EXPECT_EQ(instant->timingType(), YRSClientTimingInfo_TimingType_Instant);
  EXPECT_FALSE(instant->hasElapsedTiming());
  EXPECT_EQ(instant->instantTiming()->clientTimeUsec(), T);
}

TEST(ImpressionBuilder, IncompleteImpressionsAreAssertions) {
  auto clock = std::make_shared<ManualClock>();
  // Makes assertion failures throw AssertionFailure for this scope, so each case can be caught and
  // its message compared.
  platform::ScopedThrowingAssertions throwing;
  struct Case {
    const char* what;
    std::function<void(YRSImpressionBuilder&)> prepare;
    std::string message;
  } cases[] = {
      {"no code", [](YRSImpressionBuilder& b) { b.setInstantTimingInfoToClientTimeUsec(T); },
       "must call setEventCode before build"},
      {"no timing", [](YRSImpressionBuilder& b) { b.setEventCode(9065); }, "impressions must have timing info"},
      {"no timing type",
       [](YRSImpressionBuilder& b) {
         b.setEventCode(9065);
         b.impression()->clientTimingInfo()->instantTiming()->setClientTimeUsec(T);
       },
       "missing timingType value"},
      {"instant without time",
       [](YRSImpressionBuilder& b) {
         b.setEventCode(9065);
         b.impression()->clientTimingInfo()->setTimingType(YRSClientTimingInfo_TimingType_Instant);
       },
       "instant timing without timestamp"},
      {"elapsed without end",
       [](YRSImpressionBuilder& b) {
         b.setEventCode(9065);
         b.setElapsedStartTimeToTime(T);
       },
       "instant timing without end timestamp"},
      {"end before start",
       [](YRSImpressionBuilder& b) {
         b.setEventCode(9065);
         b.setInstantTimingInfoToClientTimeUsec(T);
         // Instant timing is already set, so the elapsed end has no start to follow.
         b.setElapsedEndTimeToSystemTime();
       },
       "must call setElapsedStartTimeToSystemTime first"},
      {"unknown timing type",
       [](YRSImpressionBuilder& b) {
         b.setEventCode(9065);
         // An unnamed timing type value; the expected message quotes it back.
         b.impression()->clientTimingInfo()->setTimingType(static_cast<YRSClientTimingInfo_TimingType>(7));
       },
       "unknown timingType value 7"},
  };
  for (const Case& c : cases) {
    YRSImpressionBuilder builder(clock);
    // The try covers prepare as well as the build, so a case passes whether its assertion fires in
    // a setter or at build time; a fresh builder per case keeps one case's state out of the next.
    try {
      c.prepare(builder);
      builder.impressionWithSeqNum(1);
      ADD_FAILURE() << c.what << ": built";
    } catch (const platform::AssertionFailure& failure) {
      EXPECT_EQ(failure.message(), c.message) << c.what;
    }
  }
}

}  // namespace
