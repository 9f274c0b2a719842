// The event-log messages: field numbers and types on the wire, defaults, enumeration validity and
// text-format names, checked against protoc with a schema of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "../../ProtocolBuffers2/tests/ProtocPeer.h"
#include "event_log.pb.h"
#include "platform/base/bytes.h"

namespace {

// The macro is a string literal joined at compile time with the file name. The test's own schema
// lets protoc decode our bytes without our parser.
std::string peerSchema() { return VELL_METRICS_TEST_DATA "/event_log_peer.proto"; }

// Every comparison goes through data(), so it sees exactly the bytes that would go on the wire.
platform::Bytes bytesOf(const PBGeneratedMessage& message) { return message.data()->bytes(); }

// The setters run in field order 6, 17, 15, 1, but the expected bytes list fields 1, 6, 15, 17. So
// serialisation orders by field number, not by call order, and the negative offset is written
// zigzag-encoded.
TEST(EventLogMessages, StampedEventWritesFields1_6_15_17InNumberOrderWithZigzagOffset) {
  auto event = LogEvent::message();
  event->setSourceExtension(PBData::dataWithString("ab"));
  event->setEventUptimeMs(5);
  event->setTimezoneOffsetSeconds(-3600);
  event->setEventTimeMs(7);
  // 1: 7; 6: "ab"; 15: zigzag(-3600) = 7199 = 0xCF 0x38; 17: 5
  const platform::Bytes expected{0x08, 0x07, 0x32, 0x02, 'a', 'b', 0x78, 0x9F, 0x38, 0x88, 0x01, 0x05};
  EXPECT_EQ(bytesOf(*event), expected);
  EXPECT_EQ(ProtocDecode("peer.LogEvent", bytesOf(*event), peerSchema()),
            "event_time_ms: 7\nsource_extension: \"ab\"\ntimezone_offset_seconds: -3600\nevent_uptime_ms: 5\n");
}

// Unset fields read back their declared defaults (offset 180000, log source -1 named Unknown, wait
// -1), but has…() stays false and they add no bytes. So an empty request serialises to nothing,
// and an empty buffer parses to a response holding defaults.
TEST(EventLogMessages, DefaultsReadAsThePartSaysAndAreNotWritten) {
  auto event = LogEvent::message();
  EXPECT_EQ(event->timezoneOffsetSeconds(), 180000);
  EXPECT_FALSE(event->hasTimezoneOffsetSeconds());
  auto request = LogRequest::message();
  EXPECT_EQ(request->logSource(), LogRequest_LogSource_Unknown);
  EXPECT_EQ(request->logSource(), -1);
  EXPECT_TRUE(bytesOf(*request).empty());

  auto response = LogResponse::parseFromData(PBData::dataWithBytes(platform::Bytes{}));
  EXPECT_EQ(response->nextRequestWaitMillis(), -1);
  EXPECT_FALSE(response->hasNextRequestWaitMillis());
}

// Each varint byte carries seven bits, so 128 is the first value needing a second byte after the
// one-byte tag.
TEST(EventLogMessages, LogSource128IsTwoVarintBytes) {
  auto request = LogRequest::message();
  request->setLogSource(LogRequest_LogSource_Vell);
  EXPECT_EQ(bytesOf(*request), (platform::Bytes{0x10, 0x80, 0x01}));
}

// The cases sit on both sides of gaps in the enumeration (258, 324 and 342 are refused between
// accepted neighbours), so validity is membership in the declared values, not a range check.
TEST(EventLogMessages, LogSourceValidityFollowsTheEnumeration) {
  struct Case {
    std::int32_t value;
    bool valid;
  } cases[] = {{-2, false}, {-1, true}, {0, true}, {128, true}, {257, true}, {258, false},
               {259, true}, {323, true}, {324, false}, {325, true}, {341, true}, {342, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(LogRequest_LogSourceIsValidValue(c.value), c.valid) << c.value;
  }
  for (std::int32_t v : {0, 3, 9}) EXPECT_TRUE(ClientInfo_ClientTypeIsValidValue(v)) << v;
  EXPECT_FALSE(ClientInfo_ClientTypeIsValidValue(10));
  EXPECT_FALSE(ClientInfo_ClientTypeIsValidValue(-1));
}

// The whole file, length-prefixed records included, goes in as one element of the repeated bytes
// field: one tag, the length 6, then the six bytes untouched.
TEST(EventLogMessages, OneSerializedElementKeepsTheFileBytesUnchanged) {
  const platform::Bytes file{0x02, 0x08, 0x01, 0x02, 0x08, 0x02};  // two records
  auto request = LogRequest::message();
  request->serializedLogEventsArray()->addObject(PBData::dataWithBytes(file));
  platform::Bytes expected{0x2A, 0x06};
  expected.insert(expected.end(), file.begin(), file.end());
  EXPECT_EQ(bytesOf(*request), expected);
}

TEST(EventLogMessages, FullRequestDecodesInProtocAsOurTextFormatNamesIt) {
  auto ios = IosClientInfo::message();
  ios->setApplicationBuild("0");
  ios->setModel("x86_64");
  ios->setOsFullVersion("12");
  ios->setCountry("DE");
  ios->setLanguageCode("en");
  auto info = ClientInfo::message();
  info->setClientType(ClientInfo_ClientType_Ios);
  info->setIosClientInfo(ios);
  auto request = LogRequest::message();
  request->setClientInfo(info);
  request->setLogSource(LogRequest_LogSource_Vell);
  request->setRequestTimeMs(1000);
  request->serializedLogEventsArray()->addObject(PBData::dataWithString("\x02\x08\x01"));
  request->setRequestUptimeMs(400);

  const std::string expected =
      "client_info {\n  client_type: IOS\n  ios_client_info {\n    os_full_version: \"12\"\n"
      "    application_build: \"0\"\n    country: \"DE\"\n    model: \"x86_64\"\n    language_code: \"en\"\n"
      "  }\n}\nlog_source: VELL\nrequest_time_ms: 1000\nserialized_log_events: \"\\002\\010\\001\"\n"
      "request_uptime_ms: 400\n";
  EXPECT_EQ(ProtocDecode("peer.LogRequest", bytesOf(*request), peerSchema()), expected);
  // Our text format names the same fields and values.
  const std::string ours = request->description();
  // description() need not match protoc's layout or indentation, so only the presence of each
  // field and value name is checked.
  for (const char* name : {"client_info {", "client_type: IOS", "ios_client_info {", "os_full_version: \"12\"",
                           "log_source: VELL", "request_time_ms: 1000", "serialized_log_events:",
                           "request_uptime_ms: 400"}) {
    EXPECT_NE(ours.find(name), std::string::npos) << name << " in\n" << ours;
  }
  // And parses back equal.
  auto parsed = LogRequest::parseFromData(request->data());
  // Parsing the serialised request must yield a message equal to the one built, which covers the
  // nested client info and the repeated bytes.
  EXPECT_TRUE(parsed->isEqual(*request));
}

}  // namespace
