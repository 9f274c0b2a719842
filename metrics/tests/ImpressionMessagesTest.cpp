// The impression messages: the batch layout the extensions send, defaults, enumeration validity
// and an event code that is not an impression code kept as an unrecognised field.
#include <gtest/gtest.h>

#include "../../ProtocolBuffers2/tests/ProtocPeer.h"
#include "impressions.pb.h"
#include "jobset.pb.h"

namespace {

// Serializes through the message's data object, so the tests compare exactly the bytes that would
// be sent.
platform::Bytes messageBytes(const PBGeneratedMessage& message) { return message.data()->bytes(); }

// The expected text carries the enum values the setters stored: 716 is what
// ImpressionStartOfSession writes, 34 what YRSSessionType_VellIos writes, and 5 what V5EventCode
// writes.
TEST(ImpressionMessages, StartOfSessionBatchHasTheSessionAndVersionFields) {
  auto impression = YRSImpression::message();
  impression->setImpressionCode(YRSImpressionCode_ImpressionStartOfSession);
  impression->setSequenceNumber(1);
  auto session = YRSSessionInfo::message();
  session->setSessionId("S");
  session->setClientStartTimeUsec(1000);
  session->setSessionType(YRSSessionType_VellIos);
  auto system = YRSImpressionSystemInfo::message();
  system->setVersion(YRSImpressionSystemVersion_V5EventCode);
  auto batch = YRSImpressionBatch::message();
  batch->impressionsArray()->addObject(impression);
  batch->setSessionInfo(session);
  batch->setImpressionSystem(system);

  // 1 = {2: 716, 3: 1}; 2 = {1: "S", 2: 1000, 6: 34}; 4 = {1: 5}
  EXPECT_EQ(ProtocDecodeRaw(messageBytes(*batch)),
            "1 {\n  2: 716\n  3: 1\n}\n2 {\n  1: \"S\"\n  2: 1000\n  6: 34\n}\n4 {\n  1: 5\n}\n");
}

TEST(ImpressionMessages, AppEventCodeInTheImpressionCodeFieldStaysUnrecognisedAndIsWrittenBack) {
  // Field 2 = 9065, then field 10 = 9065.
  const platform::Bytes input{0x10, 0xE9, 0x46, 0x50, 0xE9, 0x46};
  // DefaultsAndValidity checks that 9065 is rejected as an impression code, so the parser does not
  // set field 2 and keeps it as an unknown field, while field 10 lands in eventCode.
  auto impression = YRSImpression::parseFromData(PBData::dataWithBytes(input));
  EXPECT_FALSE(impression->hasImpressionCode());
  EXPECT_EQ(impression->impressionCode(), YRSImpressionCode_UndefinedImpressionCode);
  EXPECT_EQ(impression->eventCode(), 9065);
  // Re-serialization below relies on the kept unknown field; without it the field-2 bytes would
  // not come back.
  ASSERT_TRUE(impression->unknownFields());
  // Known fields first, then the unrecognised one.
  EXPECT_EQ(messageBytes(*impression), (platform::Bytes{0x50, 0xE9, 0x46, 0x10, 0xE9, 0x46}));
}

TEST(ImpressionMessages, DefaultsAndValidity) {
  auto impression = YRSImpression::message();
  // An untouched message reports the schema defaults rather than zero: 21 for entryPoint and 1004
  // for impressionCode.
  EXPECT_EQ(impression->entryPoint(), 21);
  EXPECT_EQ(impression->impressionCode(), 1004);
  // Each case pairs a generated validity predicate with a value just inside or just outside its
  // enum, so an enum that gains or loses a value at its edge fails here.
  struct Case {
    bool (*valid)(std::int32_t);
    std::int32_t value;
    bool expected;
  } cases[] = {
      {YRSEVellIsValidValue, 8999, false},         {YRSEVellIsValidValue, 9000, true},
      {YRSEVellIsValidValue, 9244, true},          {YRSEVellIsValidValue, 9245, false},
      {YRSESystemIsValidValue, 716, true},         {YRSESystemIsValidValue, 717, false},
      {YRSImpressionCodeIsValidValue, 9065, false}, {YRSImpressionCodeIsValidValue, 1153, true},
      {YRSSessionTypeIsValidValue, 84, true},      {YRSSessionTypeIsValidValue, 85, false},
      {YRSEntryPointIsValidValue, 56, true},       {YRSEntryPointIsValidValue, 57, false},
      {YRSNetworkTypeIsValidValue, 17, true},      {YRSNetworkTypeIsValidValue, 18, false},
      {JobsetIsValidValue, 10, true},              {JobsetIsValidValue, 11, false},
      {YRSImpressionSystemVersionIsValidValue, 6, true}, {YRSImpressionSystemVersionIsValidValue, 7, false},
  };
  // Streaming the value identifies which case failed.
  for (const Case& c : cases) EXPECT_EQ(c.valid(c.value), c.expected) << c.value;
  // Pins two YRSEVell constants, one of them the 9065 that the impression-code predicate rejects,
  // so the unknown-field test keeps using a real event code.
  EXPECT_EQ(YRSEVell_ActionSendToVell, 9065);
  EXPECT_EQ(YRSEVell_IosTodayWidgetShowAllNotes, 9104);
}

}  // namespace
