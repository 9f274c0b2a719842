// Parsing and serialising generated messages: field order, packed and unpacked runs, unknown enum
// values and fields, message sets, sub-messages met twice, sizes, delimited data and errors.
#include <gtest/gtest.h>

#include <functional>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "TestSupport.h"
#include "test_messages.pb.h"

namespace {

using Child = PBTTestAllTypes_Child;

// Parses the hex as one whole message, without an error out-parameter.
std::shared_ptr<PBTTestAllTypes> parse(const std::string& hex) { return PBTTestAllTypes::parseFromData(HexData(hex)); }

// Copies an array's int64 values into a vector so gtest can compare and print them.
std::vector<std::int64_t> int64s(const PBArray& array) {
  std::vector<std::int64_t> values;
  for (std::uint64_t i = 0; i < array.count(); ++i) values.push_back(array.int64AtIndex(i));
  return values;
}

std::vector<std::int32_t> int32s(const PBArray& array) {
  std::vector<std::int32_t> values;
  for (std::uint64_t i = 0; i < array.count(); ++i) values.push_back(array.int32AtIndex(i));
  return values;
}

// Returns the varints kept for one unknown field number. The list is empty when the message has no
// unknown-field set or no entry for that number.
std::vector<std::uint64_t> varints(const PBGeneratedMessage& message, std::int32_t number) {
  const auto field = message.unknownFields() ? message.unknownFields()->getField(number) : nullptr;
  std::vector<std::uint64_t> values;
  for (std::uint64_t i = 0; field && i < PBArrayCount(field->varintList()); ++i)
    values.push_back(field->varintList()->uint64AtIndex(i));
  return values;
}

TEST(PBMessageParsing, AnEmptyMessageIsZeroBytesAndZeroBytesAnEmptyMessage) {
  EXPECT_EQ(PBTTestAllTypes::message()->data()->length(), 0u);
  EXPECT_EQ(PBTTestAllTypes::message()->serializedSize(), 0u);
  EXPECT_TRUE(parse("")->isEqual(*PBTTestAllTypes::message()));
}

TEST(PBMessageParsing, FieldsMayComeInAnyOrderAndAreWrittenInNumberOrder) {
  // Tag a8 01 is field 21, 10 is field 2 and 08 is field 1. Field 1 appears twice, with 1 and then
  // 3.
  auto m = parse("a8 01 05  10 02  08 01  a8 01 06  08 03");
  EXPECT_EQ(m->optionalInt32(), 3);  // the last occurrence wins
  EXPECT_EQ(m->optionalInt64(), 2);
  EXPECT_EQ(int32s(*m->repeatedInt32Array()), (std::vector<std::int32_t>{5, 6}));
  // Output is sorted by field number (1, 2, 21), whatever order the input used.
  EXPECT_EQ(m->data()->bytes(), Hex("08 03 10 02 a8 01 05 a8 01 06"));

  // Field 200 lies after the extension range 100 to 199; unknown fields come last.
  auto late = parse("b0 09 01  c0 0c 02  08 01");
  EXPECT_EQ(late->data()->bytes(), Hex("08 01 c0 0c 02 b0 09 01"));
}

TEST(PBMessageParsing, AFieldInTheOtherPackingIsKeptAsAnUnknownField) {
  // Packed field 22 arriving unpacked (zigzag 3 = -2), unpacked field 21 arriving packed.
  auto m = parse("b0 01 03  aa 01 02 05 06  08 07");
  EXPECT_EQ(m->packedSint64Array()->count(), 0u);
  EXPECT_EQ(m->repeatedInt32Array()->count(), 0u);
  EXPECT_EQ(varints(*m, 22), (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(m->unknownFields()->getField(21)->lengthDelimitedList()->count(), 1u);
  // Known field 1 comes first, then the unknown fields in number order: 21 as its raw bytes, then
  // 22 as a varint.
  EXPECT_EQ(m->data()->bytes(), Hex("08 07  aa 01 02 05 06  b0 01 03"));

  // In their own packing both read as values.
  auto own = parse("b2 01 02 03 04  a8 01 05");
  EXPECT_EQ(int64s(*own->packedSint64Array()), (std::vector<std::int64_t>{-2, 2}));
  EXPECT_EQ(int32s(*own->repeatedInt32Array()), (std::vector<std::int32_t>{5}));
}

TEST(PBMessageParsing, UnknownEnumValuesBecomeUnknownVarints) {
  // Tag 98 01 is field 19. The value 7 is not a known colour, so the field stays unset and reads
  // its default.
  auto single = parse("98 01 07");
  EXPECT_FALSE(single->hasColour());
  EXPECT_EQ(single->colour(), PBTColour_ColourGreen);
  EXPECT_EQ(varints(*single, 19), (std::vector<std::uint64_t>{7}));
  // The unknown 7 is written back under its own tag, so the bytes round-trip unchanged.
  EXPECT_EQ(single->data()->bytes(), Hex("98 01 07"));

  // Field 31 holds 1, 7 and 3. The known 1 and 3 stay in the array in order, and 7 moves to the
  // unknown list.
  auto repeated = parse("f8 01 01  f8 01 07  f8 01 03");
  EXPECT_EQ(int32s(*repeated->repeatedColourArray()), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(varints(*repeated, 31), (std::vector<std::uint64_t>{7}));
  // The known run is written first and the unknown 7 after it, which reorders the input.
  EXPECT_EQ(repeated->data()->bytes(), Hex("f8 01 01 f8 01 03 f8 01 07"));

  // A packed run with -2 in protoc's ten bytes: read back, written in five.
  auto packed = parse("82 02 0c 01 07 fe ff ff ff ff ff ff ff ff 01");
  EXPECT_EQ(int32s(*packed->packedColourArray()), (std::vector<std::int32_t>{1, -2}));
  EXPECT_EQ(varints(*packed, 32), (std::vector<std::uint64_t>{7}));
  // The packed run shrinks to 6 bytes (01 plus -2 in five). The unknown 7 follows unpacked under
  // tag 80 02, which is field 32 with varint wire type.
  EXPECT_EQ(packed->data()->bytes(), Hex("82 02 06 01 fe ff ff ff 0f  80 02 07"));
}

TEST(PBMessageParsing, NegativeNumbersTakeTheirWireSizes) {
  auto m = PBTTestAllTypes::message();
  m->setOptionalInt32(-1);
  // An int32 of -1 is sign-extended to a ten-byte varint, so the field takes 11 bytes.
  EXPECT_EQ(m->data()->bytes(), Hex("08 ff ff ff ff ff ff ff ff ff 01"));
  // Clearing the has-flag drops the int32 from the output, so only the colour is written below.
  m->setHasOptionalInt32(false);
  m->setColour(PBTColour_ColourInfrared);
  EXPECT_EQ(m->data()->bytes(), Hex("98 01 fe ff ff ff 0f"));
  // The colour takes 2 tag bytes plus 5 value bytes, because negative enums keep only their 32
  // bits: fe ff ff ff 0f.
  EXPECT_EQ(m->serializedSize(), 7u);
  EXPECT_EQ(PBTTestAllTypes::parseFromData(m->data())->colour(), PBTColour_ColourInfrared);
}

TEST(PBMessageParsing, ASubMessageMetTwiceIsTheMergeOfBoth) {
  // Field 16 arrives twice. The first has a=1 and value 1; the second has s="x" and value 2.
  auto m = parse("82 01 04 08 01 18 01   82 01 05 12 01 78 18 02");
  EXPECT_EQ(m->optionalChild()->a(), 1);
  EXPECT_EQ(m->optionalChild()->s(), "x");
  // The optional fields combine, and the repeated values of both occurrences append.
  EXPECT_EQ(int64s(*m->optionalChild()->valuesArray()), (std::vector<std::int64_t>{1, 2}));

  // Group field 17 appears first with groupA (field 18) = 5, then empty. The empty one merges
  // nothing, and only one group is written.
  auto group = parse("8b 01 90 01 05 8c 01   8b 01 8c 01");
  EXPECT_TRUE(group->hasOptionalGroup());
  EXPECT_EQ(group->optionalGroup()->groupA(), 5);
  EXPECT_EQ(group->data()->bytes(), Hex("8b 01 90 01 05 8c 01"));
}

TEST(PBMessageParsing, TheSameBytesMergedTwiceDoubleTheRepeatedFields) {
  auto m = PBTTestAllTypes::message();
  // Merging the same bytes a second time overwrites the int32 with the same 1 but appends again to
  // field 21 and to the repeated child list.
  m->mergeFromData(HexData("08 01 a8 01 05 e2 01 00"));
  m->mergeFromData(HexData("08 01 a8 01 05 e2 01 00"));
  EXPECT_EQ(int32s(*m->repeatedInt32Array()), (std::vector<std::int32_t>{5, 5}));
  EXPECT_EQ(m->repeatedChildArray()->count(), 2u);
  EXPECT_EQ(m->optionalInt32(), 1);
}

TEST(PBMessageParsing, AMissingRequiredFieldIsNoParseError) {
  // A missing required field does not fail the parse. Only isInitialized reports it.
  auto empty = PBTTestRequired::parseFromData(HexData(""));
  EXPECT_FALSE(empty->isInitialized());
  EXPECT_EQ(PBTTestRequired::parseFromData(HexData("08 01"))->id(), 1);
}

TEST(PBMessageParsing, MalformedInputReportsAnErrorValue) {
  struct Case {
    const char* hex;
    const char* reason;
  };
  // Truncation and length errors carry an empty reason. Tag and varint errors carry a reason text.
  const Case cases[] = {
      {"08", ""},                                         // truncated varint
      {"72 05 61 62", ""},                                // string longer than the data
      {"72 ff ff ff ff 0f", ""},                          // negative length
      {"08 01 00", "Invalid last tag 0"},                 // tag 0
      {"0c", "Last tag: 12 should be 0"},                 // end of group at top level
      {"0f", "Last tag: 15 should be 0"},                 // wire type 7
      {"8b 01 90 01 05 94 01", "Last tag: 148 should be 140"},  // group ends on another tag
      {"82 01 03 08 01", ""},                             // sub-message longer than the data
      {"08 ff ff ff ff ff ff ff ff ff ff 01", "Unable to read varint32"},
  };
  for (const Case& c : cases) {
    // With an error out-parameter the parse returns null instead of raising.
    std::optional<platform::Error> error;
    EXPECT_EQ(PBTTestAllTypes::parseFromData(HexData(c.hex), error), nullptr) << c.hex;
    ASSERT_TRUE(error.has_value()) << c.hex;
    EXPECT_EQ(error->domain(), "PBGeneratedMessageErrorDomain");
    EXPECT_EQ(error->code(), -100);
    const auto* reason = platform::infoValue<std::string>(error->userInfo(), PBErrorReasonKey);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(*reason, c.reason) << c.hex;
  }
  // A stale error passed in is reset to empty when the parse succeeds.
  std::optional<platform::Error> error = platform::Error("stale", 1);
  EXPECT_NE(PBTTestAllTypes::parseFromData(HexData("08 01"), error), nullptr);
  EXPECT_FALSE(error.has_value());
}

TEST(PBMessageParsing, NestingDeeperThanTheLimitIsRefused) {
  platform::Bytes inner;
  // Wraps an empty message 70 times in field 4 (tag 22), which exceeds the limit of 64 levels.
  for (int level = 0; level < 70; ++level) {
    platform::Bytes outer = {0x22, static_cast<std::uint8_t>(inner.size())};
    // Lengths of 128 or more need a two-byte varint: the low seven bits with the high bit set,
    // then the rest. After 64 two-byte levels the size reaches 128, and 6 three-byte levels
    // follow.
    if (inner.size() >= 0x80) outer = {0x22, static_cast<std::uint8_t>(inner.size() | 0x80),
                                       static_cast<std::uint8_t>(inner.size() >> 7)};
    outer.insert(outer.end(), inner.begin(), inner.end());
    inner = outer;
  }
  // The final size is 146, so the outer field 16 length always takes the two-byte form here.
  platform::Bytes top = {0x82, 0x01, static_cast<std::uint8_t>(inner.size() | 0x80),
                         static_cast<std::uint8_t>(inner.size() >> 7)};
  top.insert(top.end(), inner.begin(), inner.end());
  std::optional<platform::Error> error;
  EXPECT_EQ(PBTTestAllTypes::parseFromData(PBData::dataWithBytes(top), error), nullptr);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*platform::infoValue<std::string>(error->userInfo(), PBErrorReasonKey), "recursionDepth(64) >= 64");
}

TEST(PBMessageParsing, FieldsReadBeforeAFailureStay) {
  auto m = PBTTestAllTypes::message();
  // 08 05 sets the int32 and a8 01 09 adds 9 to field 21. Then tag 10 has no value and the parse
  // raises.
  EXPECT_TRUE(Raises([&] { m->mergeFromData(HexData("08 05 a8 01 09 10")); }, "NSParseErrorException", ""));
  EXPECT_EQ(m->optionalInt32(), 5);
  // Values read before the failure remain in the message; nothing is rolled back.
  EXPECT_EQ(int32s(*m->repeatedInt32Array()), (std::vector<std::int32_t>{9}));
}

// A string that is not UTF-8 fails the parse rather than reading as "" and counting as set.
TEST(PBMessageParsing, AStringThatIsNotUTF8FailsTheParse) {
  // Each case places invalid UTF-8 in a different string position, including a later element and
  // nested messages.
  const struct {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"singular string", "72 02 ff fe"},
      {"repeated string after a good one", "d2 01 01 61 d2 01 02 c3 28"},
      {"string of a sub-message", "82 01 04 12 02 80 80"},
      {"string of a repeated sub-message", "e2 01 03 12 01 ff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<platform::Error> error;
    EXPECT_EQ(PBTTestAllTypes::parseFromData(HexData(c.bytes), error), nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain(), PBGeneratedMessageErrorDomain);
    EXPECT_EQ(error->code(), PBGeneratedMessageErrorCodeParse);
    EXPECT_EQ(*platform::infoValue<std::string>(error->userInfo(), PBErrorReasonKey), "String is not valid UTF-8");
    // The same input raises when it is parsed without an error out-parameter.
    EXPECT_TRUE(Raises([&] { parse(c.bytes); }, "NSParseErrorException", "String is not valid UTF-8"));
  }

  // Byte strings carry any bytes, and a reader that does not know the string field keeps its
  // bytes as they are.
  EXPECT_EQ(parse("7a 02 ff fe")->optionalBytes()->bytes(), Hex("ff fe"));
  // This class has no field 14, so the bytes stay unknown, are not checked as UTF-8 and are
  // written back unchanged.
  const auto older = PBTTestFewFields::parseFromData(HexData("72 02 ff fe"));
  EXPECT_EQ(older->data()->bytes(), Hex("72 02 ff fe"));
}

TEST(PBMessageParsing, MessageSetItemsKeepTheirPayloadInEitherOrder) {
  // Message-set item: group 1 holding type id 150 (10 96 01) and a 3-byte payload (1a 03). The
  // second input gives them in reverse order.
  const auto usual = PBTTestMessageSet::parseFromData(HexData("0b 10 96 01 1a 03 08 96 01 0c"));
  const auto reversed = PBTTestMessageSet::parseFromData(HexData("0b 1a 03 08 96 01 10 96 01 0c"));
  const auto field = usual->unknownFields()->getField(150);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(static_cast<const PBData&>(*field->lengthDelimitedList()->objectAtIndex(0)).bytes(), Hex("08 96 01"));
  EXPECT_TRUE(usual->isEqual(*reversed));
  // Whatever order was read, the item is written with the type id before the payload.
  EXPECT_EQ(reversed->data()->bytes(), Hex("0b 10 96 01 1a 03 08 96 01 0c"));

  // Other fields inside an item are skipped; an item of type 0 is dropped.
  EXPECT_EQ(PBTTestMessageSet::parseFromData(HexData("0b 20 05 10 01 1a 00 0c"))->data()->bytes(),
            Hex("0b 10 01 1a 00 0c"));
  // An item with type id 0 is dropped entirely, leaving no bytes.
  EXPECT_EQ(PBTTestMessageSet::parseFromData(HexData("0b 10 00 1a 01 00 0c"))->data()->length(), 0u);
  // Only length-delimited unknown values are written in the message-set form.
  EXPECT_EQ(PBTTestMessageSet::parseFromData(HexData("08 01"))->data()->length(), 0u);

  std::optional<platform::Error> error;
  // The item group is never closed, so the parse expects end-group tag 12 but reaches the end with
  // tag 0.
  EXPECT_EQ(PBTTestMessageSet::parseFromData(HexData("0b 10 01"), error), nullptr);
  EXPECT_EQ(*platform::infoValue<std::string>(error->userInfo(), PBErrorReasonKey), "Last tag: 0 should be 12");
}

TEST(PBMessageParsing, DelimitedDataCarriesItsLength) {
  auto m = PBTTestAllTypes::message();
  m->setOptionalBytes(PBData::dataWithBytes(platform::Bytes(297, 0x41)));
  // 1 tag byte plus 2 bytes for length 297 plus 297 bytes makes 300.
  ASSERT_EQ(m->serializedSize(), 300u);
  const auto delimited = m->delimitedData();
  // The 300 bytes are prefixed with their length as a varint: 0xAC 0x02, which is 44 + 2×128 =
  // 300. That gives 302 bytes in total.
  ASSERT_EQ(delimited->length(), 302u);
  EXPECT_EQ(delimited->bytes()[0], 0xAC);
  EXPECT_EQ(delimited->bytes()[1], 0x02);

  // Two delimited messages in a row, then the end of the input.
  auto small = PBTTestAllTypes::message();
  small->setOptionalInt32(1);
  platform::Bytes both = delimited->bytes();
  const auto second = small->delimitedData();
  both.insert(both.end(), second->bytes().begin(), second->bytes().end());
  // Both delimited messages are read one after another from a single stream.
  PBCodedInputStream input(PBData::dataWithBytes(both));
  EXPECT_TRUE(PBTTestAllTypes::parseDelimitedFromCodedInputStream(input, nullptr)->isEqual(*m));
  EXPECT_TRUE(PBTTestAllTypes::parseDelimitedFromCodedInputStream(input, nullptr)->isEqual(*small));
  // At the end of the input a delimited read still returns a message, and it equals an empty one.
  EXPECT_TRUE(PBTTestAllTypes::parseDelimitedFromCodedInputStream(input, nullptr)->isEqual(*PBTTestAllTypes::message()));
}

// Collects what a coded output stream hands on; can be told to refuse.
class CollectingStream : public PBOutputStream {
 public:
  explicit CollectingStream(bool refuse = false) : refuse_(refuse) {}
  // A refusing stream reports -1. Otherwise the bytes are appended and the full length is reported
  // as written.
  std::int64_t write(const std::uint8_t* bytes, std::uint64_t length) override {
    if (refuse_) return -1;
    collected.insert(collected.end(), bytes, bytes + length);
    return static_cast<std::int64_t>(length);
  }
  void close() override { closed = true; }
  platform::Bytes collected;
  bool closed = false;

 private:
  bool refuse_;
};

TEST(PBMessageParsing, WritingToAnOutputStreamFlushesAndClosesIt) {
  auto m = parse("08 03 72 02 68 69 82 01 02 08 01 a8 01 05");
  auto stream = std::make_shared<CollectingStream>();
  // Writing the message flushes all of its bytes to the stream and then closes it.
  m->writeToOutputStream(stream);
  EXPECT_TRUE(stream->closed);
  EXPECT_EQ(stream->collected, m->data()->bytes());

  auto delimited = std::make_shared<CollectingStream>();
  m->writeDelimitedToOutputStream(delimited);
  EXPECT_EQ(delimited->collected, m->delimitedData()->bytes());

  // A stream that refuses bytes makes the write raise "WriteFailed".
  EXPECT_TRUE(Raises([&] { m->writeToOutputStream(std::make_shared<CollectingStream>(true)); }, "WriteFailed", ""));
}

TEST(PBMessageParsing, WritingIntoATooSmallBufferRunsOutOfSpace) {
  auto m = parse("08 03 10 04");
  // The message needs 4 bytes, but the buffer holds only 3.
  auto buffer = std::make_shared<platform::Bytes>(3);
  PBCodedOutputStream output(buffer);
  EXPECT_TRUE(Raises([&] { m->writeToCodedOutputStream(output); }, "OutOfSpace", ""));
}

TEST(PBMessageParsing, OneFieldIsWrittenOnItsOwn) {
  auto m = parse("08 03 82 01 02 08 01 b2 01 02 03 04");
  const PBDescriptor& descriptor = m->messageDescriptor();
  // Fields 2 and 21 are unset in this message, so writing them produces no bytes.
  for (const auto& [number, hex] : std::vector<std::pair<std::uint32_t, std::string>>{
           {1, "08 03"}, {16, "82 01 02 08 01"}, {22, "b2 01 02 03 04"}, {2, ""}, {21, ""}}) {
    auto buffer = std::make_shared<platform::Bytes>(16);
    PBCodedOutputStream output(buffer);
    m->writeField(*descriptor.fieldWithNumber(number), output);
    // Trims the buffer to what was written, so that unset fields compare as empty.
    buffer->resize(output.state().position);
    EXPECT_EQ(*buffer, Hex(hex)) << number;
  }
}

}  // namespace
