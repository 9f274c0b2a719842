/*
 * Checks the protocol-buffer writer and its size functions. Each encoding case writes through a
 * stream wrapped around RecordingOutput and compares the bytes handed on against hex. The size
 * functions are checked against fixed boundary values and against the writers' own output over
 * random inputs. Other tests cover a fixed caller-owned buffer, buffering of long writes, an
 * output stream that takes fewer bytes than offered, and the element-type check on repeated
 * writers. RecordingOutput counts open and close calls and logs each write length, which shows how
 * the stream splits data between its buffer and direct writes.
 */
#include "ProtocolBuffers2/PBCodedOutputStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "ProtocolBuffers2/PBString.h"
#include "ProtocolBuffers2/PBType.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBWireSizes.h"
#include "TestSupport.h"

namespace {

// Collects what a coded output stream hands on, one entry per write.
class RecordingOutput : public PBOutputStream {
 public:
  // The buffering test expects this to be called once when the stream is constructed.
  void open() override { ++opened; }
  // Logs the requested length, keeps at most accept bytes and returns that count; returning less
  // than requested is what makes the stream raise WriteFailed.
  std::int64_t write(const std::uint8_t* bytes, std::uint64_t length) override {
    writes.push_back(length);
    const std::uint64_t taken = std::min(length, accept);
    received.insert(received.end(), bytes, bytes + taken);
    return static_cast<std::int64_t>(taken);
  }
  void close() override { ++closed; }

  int opened = 0;
  int closed = 0;
  // Per-call cap on the bytes accepted; the default accepts everything.
  std::uint64_t accept = UINT64_MAX;  // bytes taken per write
  // Requested lengths in call order, not the counts actually taken.
  std::vector<std::uint64_t> writes;
  platform::Bytes received;
};

// The bytes `write` produces through a stream over an output stream.
platform::Bytes written(const std::function<void(PBCodedOutputStream&)>& write) {
  auto output = std::make_shared<RecordingOutput>();
  {
    PBCodedOutputStream stream(output);
    write(stream);
  }
  return output->received;
}

// The writers check the array's value type, so the Int32 tag here must match the writer that
// receives the array.
std::shared_ptr<PBArray> int32Array(std::vector<std::int32_t> values) {
  return PBArray::arrayWithValues(values.data(), values.size(), PBArrayValueTypeInt32);
}

struct WriteCase {
  const char* name;
  std::function<void(PBCodedOutputStream&)> write;
  const char* bytes;
};

}  // namespace

TEST(PBCodedOutputStream, WritesTheDocumentedEncodings) {
  const bool bools[] = {true, false, true};
  auto three = PBArray::arrayWithValues(bools, 3, PBArrayValueTypeBool);
  // An empty bool array; the writers produce no bytes for it, packed or not.
  auto none = PBArray::arrayWithValueType(PBArrayValueTypeBool);
  // An empty field set acts as a zero-length body for the message, group and message-set rows.
  auto emptySet = std::make_shared<PBUnknownFieldSet>();
  // Worked rows: int32 -1 is sign-extended to 64 bits and takes ten bytes, while enum -1 takes
  // five. Field 16 with wire type 0 is 16<<3 = 128, giving 80 01. Packed 270 = 0x10E becomes 8E
  // 02, so 03, 8E 02 and 9E A7 05 total 6 after tag 0x22. A final argument of 0 writes each
  // element with its own tag. Zigzag maps -1, 1 and 64 to 1, 2 and 128, which is 80 01. A
  // message-set item is 0B, type id under 10, body under 1A, then 0C; 300 becomes AC 02.
  const WriteCase cases[] = {
      {"int32 150", [](auto& s) { s.writeInt32(1, 150); }, "08 96 01"},
      {"int32 -1 takes ten bytes", [](auto& s) { s.writeInt32(1, -1); }, "08 FF FF FF FF FF FF FF FF FF 01"},
      {"enum -1 takes five bytes", [](auto& s) { s.writeEnum(1, -1); }, "08 FF FF FF FF 0F"},
      {"uint32 max", [](auto& s) { s.writeUInt32(1, UINT32_MAX); }, "08 FF FF FF FF 0F"},
      {"int64 min", [](auto& s) { s.writeInt64(1, INT64_MIN); }, "08 80 80 80 80 80 80 80 80 80 01"},
      {"uint64 300", [](auto& s) { s.writeUInt64(1, 300); }, "08 AC 02"},
      {"sint32 -1", [](auto& s) { s.writeSInt32NoTag(-1); }, "01"},
      {"sint32 1", [](auto& s) { s.writeSInt32NoTag(1); }, "02"},
      {"sint32 min", [](auto& s) { s.writeSInt32NoTag(INT32_MIN); }, "FF FF FF FF 0F"},
      {"sint64 -2", [](auto& s) { s.writeSInt64(2, -2); }, "10 03"},
      {"bool", [](auto& s) { s.writeBool(3, true); }, "18 01"},
      {"double 1.0", [](auto& s) { s.writeDouble(1, 1.0); }, "09 00 00 00 00 00 00 F0 3F"},
      {"float 1.0", [](auto& s) { s.writeFloat(1, 1.0f); }, "0D 00 00 80 3F"},
      {"fixed32", [](auto& s) { s.writeFixed32(2, 0x04030201); }, "15 01 02 03 04"},
      {"sfixed64 -2", [](auto& s) { s.writeSFixed64(2, -2); }, "11 FE FF FF FF FF FF FF FF"},
      {"string", [](auto& s) { s.writeString(2, "testing"); }, "12 07 74 65 73 74 69 6E 67"},
      {"empty string", [](auto& s) { s.writeStringNoTag(""); }, "00"},
      {"bytes", [](auto& s) { s.writeData(4, *HexData("00 FF")); }, "22 02 00 FF"},
      {"tag of field 16", [](auto& s) { s.writeTag(16, 0); }, "80 01"},
      {"packed int32Array (field 4)", [](auto& s) { s.writeInt32s(4, *int32Array({3, 270, 86942}), 0x22); },
       "22 06 03 8E 02 9E A7 05"},
      {"packed negative int32Array", [](auto& s) { s.writeInt32s(1, *int32Array({-1}), 0x0A); },
       "0A 0A FF FF FF FF FF FF FF FF FF 01"},
      {"packed enums", [](auto& s) { s.writeEnums(1, *int32Array({-1, 1}), 0x0A); }, "0A 06 FF FF FF FF 0F 01"},
      {"packed bools", [&](auto& s) { s.writeBools(1, *three, 0x0A); }, "0A 03 01 00 01"},
      {"unpacked bools", [&](auto& s) { s.writeBools(1, *three, 0); }, "08 01 08 00 08 01"},
      {"no bools packed", [&](auto& s) { s.writeBools(1, *none, 0x0A); }, ""},
      {"no bools unpacked", [&](auto& s) { s.writeBools(1, *none, 0); }, ""},
      {"packed sfixed32s", [](auto& s) { s.writeSFixed32s(2, *int32Array({-1, 2}), 0x12); },
       "12 08 FF FF FF FF 02 00 00 00"},
      {"packed sint32s", [](auto& s) { s.writeSInt32s(2, *int32Array({-1, 1, 64}), 0x12); }, "12 04 01 02 80 01"},
      {"strings", [](auto& s) { s.writeStrings(1, *PBArray::arrayWithObjects({PBString::stringWithString("a"),
                                                                           PBString::stringWithString("")})); },
       "0A 01 61 0A 00"},
      {"message", [&](auto& s) { s.writeMessage(3, *emptySet); }, "1A 00"},
      {"group", [&](auto& s) { s.writeGroup(3, *emptySet); }, "1B 1C"},
      {"message-set item", [&](auto& s) { s.writeMessageSetExtension(5, *emptySet); }, "0B 10 05 1A 00 0C"},
      {"raw message-set item", [](auto& s) { s.writeRawMessageSetExtension(300, *HexData("08 01")); },
       "0B 10 AC 02 1A 02 08 01 0C"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.write), Hex(c.bytes));
  }
}

TEST(PBCodedOutputStream, SizesOfTheDocumentedCases) {
  auto empty = std::make_shared<PBUnknownFieldSet>();
  // Sizes include the tag: 1 + 10 for a negative int32 and 1 + 5 for a negative enum.
  EXPECT_EQ(PBComputeInt32Size(1, -1), 11u);
  EXPECT_EQ(PBComputeEnumSize(1, -1), 6u);
  // A group's tag size counts both the start and the end tag.
  EXPECT_EQ(PBComputeWireFormatTagSize(1, PBTypeGroup), 2u);
  EXPECT_EQ(PBComputeWireFormatTagSize(1, PBTypeMessage), 1u);
  // Both match the rows above: "0B 10 05 1A 00 0C" is 6 bytes and "0B 10 AC 02 1A 02 08 01 0C" is
  // 9.
  EXPECT_EQ(PBComputeMessageSetExtensionSize(5, *empty), 6u);
  EXPECT_EQ(PBComputeRawMessageSetExtensionSize(300, *HexData("08 01")), 9u);
  // 0x80000000 is negative as an int32 and so takes ten bytes, while 0x7FFFFFFF takes five.
  EXPECT_EQ(PBComputeSizeTSizeAsInt32NoTag(0x80000000u), 10u);
  EXPECT_EQ(PBComputeSizeTSizeAsInt32NoTag(0x7FFFFFFFu), 5u);
  EXPECT_EQ(PBComputeGroupSize(1, *empty), 2u);

  // A tag is field<<3, so field 15 gives 120 and fits one byte while 16 gives 128 and needs two;
  // each boundary sits 7 bits higher, for example 2048<<3 = 2^14 needs three.
  const std::pair<std::int32_t, std::uint64_t> tagSizes[] = {
      {1, 1}, {15, 1}, {16, 2}, {2047, 2}, {2048, 3}, {262143, 3}, {262144, 4}, {33554431, 4}, {33554432, 5}};
  for (const auto& [field, size] : tagSizes) EXPECT_EQ(PBComputeTagSize(field), size) << field;

  // Each extra 7 bits costs one byte, so 2^63 needs ten bytes because 64 bits exceed 9 * 7 = 63.
  const std::pair<std::uint64_t, std::uint64_t> varintSizes[] = {
      {0, 1}, {127, 1}, {128, 2}, {16383, 2}, {16384, 3}, {(1ull << 28) - 1, 4}, {1ull << 28, 5},
      {(1ull << 35) - 1, 5}, {1ull << 35, 6}, {(1ull << 63) - 1, 9}, {1ull << 63, 10}, {UINT64_MAX, 10}};
  for (const auto& [value, size] : varintSizes) {
    EXPECT_EQ(PBComputeRawVarint64Size(value), size) << value;
    // The 32-bit size function is only checked for values that fit in 32 bits.
    if (value <= UINT32_MAX) {
      EXPECT_EQ(PBComputeRawVarint32Size(static_cast<std::uint32_t>(value)), size) << value;
    }
  }
}

// Every tagged size function agrees with the bytes its writer produces.
TEST(PBCodedOutputStream, SizeFunctionsMatchTheWriters) {
  // A fixed seed makes every run draw the same values, so a failing case number can be reproduced.
  std::mt19937_64 random(20240611);
  // Keeps the top `bits` bits of a 64-bit draw, giving a value from 0 to 2^bits - 1.
  auto pick = [&](int bits) { return random() >> (64 - bits); };
  for (int i = 0; i < 2000; ++i) {
    // Yields 1 to 2^29 - 1, which keeps the field number at least 1.
    const auto field = static_cast<std::int32_t>(1 + pick(29) % ((1 << 29) - 1));
    const auto i32 = static_cast<std::int32_t>(pick(32));
    // A random right shift spreads the values over every varint length instead of leaving most of
    // them at full width.
    const auto i64 = static_cast<std::int64_t>(pick(64) >> pick(6));
    const auto u32 = static_cast<std::uint32_t>(pick(32) >> pick(5));
    // Up to 511 characters, so the length prefix takes one byte or two.
    const std::string text(static_cast<std::size_t>(pick(9)), 'x');
    const struct {
      std::uint64_t size;
      std::function<void(PBCodedOutputStream&)> write;
    } pairs[] = {
        {PBComputeInt32Size(field, i32), [&](auto& s) { s.writeInt32(field, i32); }},
        {PBComputeInt64Size(field, i64), [&](auto& s) { s.writeInt64(field, i64); }},
        {PBComputeUInt32Size(field, u32), [&](auto& s) { s.writeUInt32(field, u32); }},
        {PBComputeUInt64Size(field, static_cast<std::uint64_t>(i64)),
         [&](auto& s) { s.writeUInt64(field, static_cast<std::uint64_t>(i64)); }},
        {PBComputeSInt32Size(field, i32), [&](auto& s) { s.writeSInt32(field, i32); }},
        {PBComputeSInt64Size(field, i64), [&](auto& s) { s.writeSInt64(field, i64); }},
        {PBComputeEnumSize(field, i32), [&](auto& s) { s.writeEnum(field, i32); }},
        {PBComputeBoolSize(field, true), [&](auto& s) { s.writeBool(field, true); }},
        {PBComputeFixed32Size(field, u32), [&](auto& s) { s.writeFixed32(field, u32); }},
        {PBComputeFixed64Size(field, 1), [&](auto& s) { s.writeFixed64(field, 1); }},
        {PBComputeSFixed32Size(field, i32), [&](auto& s) { s.writeSFixed32(field, i32); }},
        {PBComputeSFixed64Size(field, i64), [&](auto& s) { s.writeSFixed64(field, i64); }},
        {PBComputeFloatSize(field, 1.5f), [&](auto& s) { s.writeFloat(field, 1.5f); }},
        {PBComputeDoubleSize(field, 1.5), [&](auto& s) { s.writeDouble(field, 1.5); }},
        {PBComputeStringSize(field, text), [&](auto& s) { s.writeString(field, text); }},
    };
    // ASSERT stops at the first mismatch, and the case index identifies which random draw failed.
    for (const auto& pair : pairs) ASSERT_EQ(written(pair.write).size(), pair.size) << "case " << i;
  }
}

TEST(PBCodedOutputStream, AFullCallerBufferRaisesOutOfSpace) {
  // A caller-owned buffer of exactly 3 bytes with no output stream behind it.
  auto data = std::make_shared<platform::Bytes>(3);
  PBCodedOutputStream stream(data);
  EXPECT_TRUE(Raises([&] { stream.writeRawData(*HexData("01 02 03 04")); }, "OutOfSpace", ""));
  // The first 3 bytes still land in the buffer before OutOfSpace is raised.
  EXPECT_EQ(*data, Hex("01 02 03"));

  auto exact = std::make_shared<platform::Bytes>(3);
  PBCodedOutputStream byBytes(exact);
  for (std::uint8_t byte = 1; byte <= 3; ++byte) byBytes.writeRawByte(byte);
  EXPECT_TRUE(Raises([&] { byBytes.writeRawByte(4); }, "OutOfSpace", ""));
  EXPECT_EQ(*exact, Hex("01 02 03"));
  // A full buffer without an output stream gives flush nothing to do, so it does not raise.
  EXPECT_NO_THROW(byBytes.flush());  // nothing to hand on without an output stream
}

TEST(PBCodedOutputStream, FullBuffersGoToTheOutputStream) {
  const platform::Bytes ten = Hex("00 01 02 03 04 05 06 07 08 09");
  auto output = std::make_shared<RecordingOutput>();
  {
    // A 4-byte buffer, which keeps every write below small enough to trace.
    PBCodedOutputStream stream(output, 4);
    EXPECT_EQ(output->opened, 1);
    stream.writeRawPtr(ten.data(), 0, 10);
    // 4 bytes fill the buffer and are handed on; the other 6 exceed a buffer's worth and go
    // straight to the output.
    EXPECT_EQ(output->writes, (std::vector<std::uint64_t>{4, 6}));  // a buffer, then the rest directly
    stream.writeRawPtr(ten.data(), 3, 7);
    // Of 7 bytes from offset 3, 4 fill the buffer and are handed on, and 3 remain buffered.
    EXPECT_EQ(output->writes, (std::vector<std::uint64_t>{4, 6, 4}));  // 3 wait in the buffer
    EXPECT_EQ(output->closed, 0);
  }
  // Destruction handed on the 3 buffered bytes and closed the output once.
  EXPECT_EQ(output->writes, (std::vector<std::uint64_t>{4, 6, 4, 3}));
  EXPECT_EQ(output->closed, 1);
  platform::Bytes expected = ten;
  expected.insert(expected.end(), ten.begin() + 3, ten.end());
  EXPECT_EQ(output->received, expected);

  // A long string goes through the same path.
  auto strings = std::make_shared<RecordingOutput>();
  {
    PBCodedOutputStream stream(strings, 4);
    stream.writeString(1, "abcdefghij");
    stream.flush();
  }
  // 12 bytes in all: tag 0A, length 0A, then the 10 characters.
  EXPECT_EQ(strings->received, Hex("0A 0A 61 62 63 64 65 66 67 68 69 6A"));
}

TEST(PBCodedOutputStream, AnOutputStreamThatTakesLessRaisesWriteFailed) {
  auto output = std::make_shared<RecordingOutput>();
  // The stream buffers 3 bytes, flush offers all 3, only 2 are taken, and the shortfall raises.
  output->accept = 2;
  PBCodedOutputStream stream(output, 4);
  stream.writeRawData(*HexData("01 02 03"));
  EXPECT_TRUE(Raises([&] { stream.flush(); }, "WriteFailed", ""));

  auto direct = std::make_shared<RecordingOutput>();
  // 4 bytes fill the buffer and are fully taken, but only 4 of the remaining 6 direct bytes are
  // taken, so the write raises before any flush.
  direct->accept = 4;
  PBCodedOutputStream large(direct, 4);
  EXPECT_TRUE(Raises([&] { large.writeRawData(*HexData("00 01 02 03 04 05 06 07 08 09")); }, "WriteFailed", ""));
}

TEST(PBCodedOutputStream, RepeatedWritersCheckTheArrayType) {
  auto floats = PBArray::arrayWithValueType(PBArrayValueTypeFloat);
  // A float array handed to writeInt32s raises, and the message names the type that was expected.
  EXPECT_TRUE(Raises([&] { written([&](auto& s) { s.writeInt32s(1, *floats, 0); }); }, "PBArrayTypeMismatchException",
                     "array value type mismatch (expected 'PBArrayValueTypeInt32')"));
}
