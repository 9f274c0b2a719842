/*
 * Checks the wire-format helpers: zigzag coding, packing and unpacking tags, logical shifts,
 * bit-for-bit float and integer conversion, the wire type each field type uses, and type
 * classification. Also checks how PBUtilities quotes byte strings and text and shares its empty
 * values.
 */
#include "ProtocolBuffers2/PBWireFormat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ProtocolBuffers2/PBType.h"
#include "ProtocolBuffers2/PBUtilities.h"
#include "TestSupport.h"

TEST(PBWireFormat, ZigZagMapsSmallMagnitudesToSmallNumbers) {
  const std::pair<std::int32_t, std::uint32_t> cases32[] = {
      {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2147483647, 4294967294u}, {-2147483647 - 1, 4294967295u}};
  for (const auto& [value, coded] : cases32) {
    EXPECT_EQ(PBEncodeZigZag32(value), coded) << value;
    EXPECT_EQ(PBDecodeZigZag32(coded), value) << value;
  }
  const std::pair<std::int64_t, std::uint64_t> cases64[] = {
      {0, 0}, {-1, 1}, {1, 2}, {INT64_MAX, UINT64_MAX - 1}, {INT64_MIN, UINT64_MAX}};
  for (const auto& [value, coded] : cases64) {
    EXPECT_EQ(PBEncodeZigZag64(value), coded) << value;
    EXPECT_EQ(PBDecodeZigZag64(coded), value) << value;
  }
}

TEST(PBWireFormat, TagsAndShifts) {
  // 5 × 8 + 2 = 42.
  EXPECT_EQ(PBWireFormatMakeTag(5, 2), 42u);
  EXPECT_EQ(PBWireFormatGetTagWireType(42), 2);
  EXPECT_EQ(PBWireFormatGetTagFieldNumber(42), 5);
  // -1 shifted right by 3 without sign fill leaves 29 one bits.
  EXPECT_EQ(PBWireFormatGetTagFieldNumber(-1), 0x1FFFFFFF);  // logical shift
  EXPECT_EQ(PBLogicalRightShift32(-1, 28), 0xF);
  // 32 mod 32 = 0, so -1 comes back unchanged.
  EXPECT_EQ(PBLogicalRightShift32(-1, 32), -1);  // the shift is taken modulo 32
  EXPECT_EQ(PBLogicalRightShift64(-1, 60), 0xF);
  EXPECT_EQ(PBConvertFloatToInt32(1.0f), 0x3F800000);
  EXPECT_EQ(PBConvertDoubleToInt64(-2.0), static_cast<std::int64_t>(0xC000000000000000ull));
  EXPECT_TRUE(std::signbit(PBConvertInt32ToFloat(static_cast<std::int32_t>(0x80000000u))));
}

TEST(PBWireFormat, FieldTypeFacts) {
  const std::pair<PBType, std::int32_t> wireTypes[] = {
      {PBTypeBool, 0},   {PBTypeFixed32, 5},  {PBTypeSFixed32, 5}, {PBTypeFloat, 5},  {PBTypeFixed64, 1},
      {PBTypeSFixed64, 1}, {PBTypeDouble, 1}, {PBTypeInt32, 0},    {PBTypeInt64, 0},  {PBTypeSInt32, 0},
      {PBTypeSInt64, 0}, {PBTypeUInt32, 0},   {PBTypeUInt64, 0},   {PBTypeData, 2},   {PBTypeString, 2},
      {PBTypeMessage, 2}, {PBTypeGroup, 3},   {PBTypeEnum, 0}};
  for (const auto& [type, wireType] : wireTypes) {
    EXPECT_EQ(PBWireFormatForType(type, false), wireType) << type;
    // Packed forces wire type 2 for every type; the object types are those from PBTypeData to
    // PBTypeGroup in enum order.
    EXPECT_EQ(PBWireFormatForType(type, true), 2) << type;
    EXPECT_EQ(PBTypeIsObject(type), type >= PBTypeData && type <= PBTypeGroup) << type;
    EXPECT_EQ(PBTypeIsMessage(type), type == PBTypeMessage || type == PBTypeGroup) << type;
    EXPECT_EQ(PBTypeIsEnum(type), type == PBTypeEnum) << type;
  }
}

TEST(PBUtilities, QuotesByteStrings) {
  const std::pair<const char*, std::string> cases[] = {
      {"00 41 0A FF", "\"\\000A\\n\\377\""},
      {"", "\"\""},
      {"09 0D 22 27 5C 20 7E 7F 1F", "\"\\t\\r\\\"\\'\\\\ ~\\177\\037\""},
  };
  for (const auto& [hex, quoted] : cases) {
    std::string output = "x";
    AppendBufferAsString(*HexData(hex), output);
    // Output is appended after the existing "x"; other bytes print as three-digit octal escapes
    // (0x7F → \177).
    EXPECT_EQ(output, "x" + quoted) << hex;
  }
}

TEST(PBUtilities, QuotesStringsKeepingNonAscii) {
  std::string output;
  AppendStringEscaped("\xC3\xA9\"x", output);
  // Bytes of 0x80 and above stay raw, and unlike the byte-string form the control byte 0x01 is
  // kept unescaped.
  EXPECT_EQ(output, "\"\xC3\xA9\\\"x\"");
  output.clear();
  AppendStringEscaped("\t\n\r'\\\x01", output);
  EXPECT_EQ(output, "\"\\t\\n\\r\\'\\\\\x01\"");
}

TEST(PBUtilities, SharedEmptyValues) {
  // Every call gives the same object.
  EXPECT_EQ(PBEmptyNSData(), PBEmptyNSData());
  EXPECT_EQ(PBEmptyNSData()->length(), 0u);
  EXPECT_EQ(PBEmptyString()->value(), "");
}
