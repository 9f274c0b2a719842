/*
 * Checks the protocol-buffer reader against byte sequences given as hex. A table pairs each input
 * with one typed read, its expected text or exception, and the stream position afterwards, so a
 * single loop exercises every reader. Further tests push and pop length limits, and nest messages
 * and groups up to the 64-level bound through the Chain helper. Others skip a field of each wire
 * type and mix the plain PBRead functions with member calls on one stream. Every case builds a
 * fresh stream, so no position, limit or last tag carries over between cases.
 */
#include "ProtocolBuffers2/PBCodedInputStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "TestSupport.h"

namespace {

// What a reader returned, as text, so that one table covers every reader.
using Reader = std::function<std::string(PBCodedInputStream&)>;

// std::to_string renders floating values in fixed six-decimal form, so the float and double rows
// compare against text(1.0f) rather than a literal such as "1".
template <class T>
std::string text(T value) {
  return std::to_string(value);
}

// Each reader makes exactly one read and turns its result into text; the position column of the
// table then shows how many bytes that single read consumed.
const Reader readInt32 = [](PBCodedInputStream& s) { return text(s.readInt32()); };
const Reader readInt64 = [](PBCodedInputStream& s) { return text(s.readInt64()); };
const Reader readUInt32 = [](PBCodedInputStream& s) { return text(s.readUInt32()); };
const Reader readUInt64 = [](PBCodedInputStream& s) { return text(s.readUInt64()); };
const Reader readSInt32 = [](PBCodedInputStream& s) { return text(s.readSInt32()); };
const Reader readSInt64 = [](PBCodedInputStream& s) { return text(s.readSInt64()); };
const Reader readEnum = [](PBCodedInputStream& s) { return text(s.readEnum()); };
// to_string would turn a bool into 1 or 0, so booleans are spelled out instead.
const Reader readBool = [](PBCodedInputStream& s) { return std::string(s.readBool() ? "true" : "false"); };
const Reader readFixed32 = [](PBCodedInputStream& s) { return text(s.readFixed32()); };
const Reader readFixed64 = [](PBCodedInputStream& s) { return text(s.readFixed64()); };
const Reader readSFixed32 = [](PBCodedInputStream& s) { return text(s.readSFixed32()); };
const Reader readSFixed64 = [](PBCodedInputStream& s) { return text(s.readSFixed64()); };
const Reader readFloat = [](PBCodedInputStream& s) { return text(s.readFloat()); };
const Reader readDouble = [](PBCodedInputStream& s) { return text(s.readDouble()); };
// When readString raises, the exception leaves before the returned pointer is dereferenced, so
// failing rows never reach value().
const Reader readString = [](PBCodedInputStream& s) { return s.readString()->value(); };
// description renders bytes as lowercase hex in angle brackets, for example "<0041ff>" for 00 41
// FF and "<>" for nothing.
const Reader readData = [](PBCodedInputStream& s) { return s.readData()->description(); };
// readTag returns 0 when no bytes remain, which the "tag at the end" row relies on.
const Reader readTag = [](PBCodedInputStream& s) { return text(s.readTag()); };

// One row of the decode table; a row either names an exception or gives an expected value, never
// both.
struct ReadCase {
  const char* name;
  const char* bytes;
  Reader read;
  std::string value;       // expected result, when no exception is expected
  std::uint64_t position;  // position afterwards (also after a failure)
  // Null means the read must succeed and return value; otherwise value is ignored and the read
  // must raise this exception with the given reason.
  const char* exception = nullptr;
  const char* reason = nullptr;
};

// A message whose field 1 is a nested message of its own kind; reading counts the levels.
struct Chain {
  // Count of field-1 levels below this object: an empty message leaves it 0 and each wrapping
  // level adds one, so a root read over 64 nested messages ends at 64.
  int depth = 0;
  // Loops until readTag returns 0, at the end of the data or of the current limit. Tag 0x0A is
  // field 1 length-delimited ((1<<3)|2) and 0x0B is field 1 start-group ((1<<3)|3); both recurse
  // into a fresh Chain. Any other tag goes to skipField, and its false result (an end-group tag)
  // ends this level so the enclosing readGroup can check which tag closed it.
  void mergeFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry*) {
    while (std::int32_t tag = input.readTag()) {
      if (tag == 0x0A) {
        Chain child;
        input.readMessage(child, nullptr);
        depth = child.depth + 1;
      } else if (tag == 0x0B) {
        Chain child;
        // Field number 1 is passed so the stream can require the closing tag 0x0C;
        // MessagesAndGroupsMustEndOnTheirTag shows the failure when another end tag arrives.
        input.readGroup(1, child, nullptr);
        depth = child.depth + 1;
      } else if (!input.skipField(tag)) {
        return;
      }
    }
  }
};

// `levels` messages, each the only field 1 of the one around it.
platform::Bytes nestedMessages(int levels) {
  platform::Bytes bytes;
  for (int i = 0; i < levels; ++i) {
    platform::Bytes outer{0x0A};
    std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    // Writes the length seven bits at a time with the 0x80 continuation bit; with 65 levels the
    // outermost length is 128 and becomes 80 01, while every smaller count fits one byte.
    while (length >= 0x80) {
      outer.push_back(static_cast<std::uint8_t>(length | 0x80));
      length >>= 7;
    }
    outer.push_back(static_cast<std::uint8_t>(length));
    outer.insert(outer.end(), bytes.begin(), bytes.end());
    bytes = outer;
  }
  return bytes;
}

// `levels` groups of field 1, each inside the one before.
platform::Bytes nestedGroups(int levels) {
  platform::Bytes bytes(static_cast<std::size_t>(levels), 0x0B);
  bytes.insert(bytes.end(), static_cast<std::size_t>(levels), 0x0C);
  return bytes;
}

}  // namespace

TEST(PBCodedInputStream, ReadsTheDocumentedEncodings) {
  // Worked rows: 96 01 is 0x16 + (1<<7) = 150. A ten-byte run of ones is 64 set bits, read as -1
  // even by int32 and enum. Zigzag maps 1 to -1, 2 to 1, and 0xFFFFFFFF to INT32_MIN. Fixed values
  // are little-endian, so 01 02 03 04 is 0x04030201 = 67305985. FF FF FF FF 0F as a length is
  // 0xFFFFFFFF, negative as int32. 80 80 80 80 08 is 0x80000000, also negative. "bool of bit 35
  // only" encodes 1<<35 and expects false.
  const ReadCase cases[] = {
      {"varint 150", "96 01", readInt32, "150", 2},
      {"one byte", "7F", readUInt32, "127", 1},
      {"ten-byte -1 as int32", "FF FF FF FF FF FF FF FF FF 01", readInt32, "-1", 10},
      {"ten-byte -1 as int64", "FF FF FF FF FF FF FF FF FF 01", readInt64, "-1", 10},
      {"ten-byte -1 as enum", "FF FF FF FF FF FF FF FF FF 01", readEnum, "-1", 10},
      {"five-byte -1 as enum", "FF FF FF FF 0F", readEnum, "-1", 5},
      {"largest uint32", "FF FF FF FF 0F", readUInt32, "4294967295", 5},
      {"largest uint64", "FF FF FF FF FF FF FF FF FF 01", readUInt64, "18446744073709551615", 10},
      {"eleven bytes as varint32", "FF FF FF FF FF FF FF FF FF FF FF", readInt32, "", 10, "NSParseErrorException",
       "Unable to read varint32"},
      {"eleven bytes as varint64", "FF FF FF FF FF FF FF FF FF FF FF", readInt64, "", 10, "NSParseErrorException",
       "Unable to read varint64"},
      {"ten continued bytes", "FF FF FF FF FF FF FF FF FF FF 00", readInt32, "", 10, "NSParseErrorException",
       "Unable to read varint32"},
      {"varint cut short", "96", readInt32, "", 1, "NSParseErrorException", ""},
      {"zigzag 1", "01", readSInt32, "-1", 1},
      {"zigzag 2", "02", readSInt32, "1", 1},
      {"zigzag all ones", "FF FF FF FF 0F", readSInt32, "-2147483648", 5},
      {"zigzag64 1", "01", readSInt64, "-1", 1},
      {"zigzag64 all ones", "FF FF FF FF FF FF FF FF FF 01", readSInt64, "-9223372036854775808", 10},
      {"bool 2", "02", readBool, "true", 1},
      {"bool of bit 35 only", "80 80 80 80 80 01", readBool, "false", 6},
      {"fixed32", "01 02 03 04", readFixed32, "67305985", 4},
      {"sfixed32 -1", "FF FF FF FF", readSFixed32, "-1", 4},
      {"fixed64", "01 00 00 00 00 00 00 80", readFixed64, "9223372036854775809", 8},
      {"sfixed64 -2", "FE FF FF FF FF FF FF FF", readSFixed64, "-2", 8},
      {"float 1", "00 00 80 3F", readFloat, text(1.0f), 4},
      {"double 1", "00 00 00 00 00 00 F0 3F", readDouble, text(1.0), 8},
      {"double -2.5", "00 00 00 00 00 00 04 C0", readDouble, text(-2.5), 8},
      {"fixed64 cut short", "01 02 03", readFixed64, "", 0, "NSParseErrorException", ""},
      {"string", "07 74 65 73 74 69 6E 67", readString, "testing", 8},
      {"empty string", "00", readString, "", 1},
      {"utf-8 string", "02 C3 A9", readString, "\xC3\xA9", 3},
      {"string not utf-8", "03 FF FE FD", readString, "", 1, "NSParseErrorException", "String is not valid UTF-8"},
      {"surrogate in utf-8", "03 ED A0 80", readString, "", 1, "NSParseErrorException", "String is not valid UTF-8"},
      {"utf-8 cut inside a character", "02 61 C3 A9", readString, "", 1, "NSParseErrorException",
       "String is not valid UTF-8"},
      {"string past the end", "05 61 62", readString, "", 1, "NSParseErrorException", ""},
      {"string of negative length", "FF FF FF FF 0F 61", readString, "", 5, "NSParseErrorException", ""},
      {"bytes", "03 00 41 FF", readData, "<0041ff>", 4},
      {"empty bytes", "00", readData, "<>", 1},
      {"bytes of negative length", "80 80 80 80 08", readData, "", 5, "NSParseErrorException", ""},
      {"tag", "08 96 01", readTag, "8", 1},
      {"tag at the end", "", readTag, "0", 0},
      {"tag 0 in the data", "00", readTag, "", 1, "NSParseErrorException", "Invalid last tag 0"},
  };
  // SCOPED_TRACE adds the row name to any failure report, since all rows share these assertions.
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    PBCodedInputStream stream(HexData(c.bytes));
    if (c.exception) {
      EXPECT_TRUE(Raises([&] { c.read(stream); }, c.exception, c.reason));
    } else {
      EXPECT_EQ(c.read(stream), c.value);
    }
    // Checked after failures too: a bad string leaves the stream just past its length prefix, an
    // eleven-byte varint stops after ten bytes, and a short fixed64 consumes nothing.
    EXPECT_EQ(stream.position(), c.position);
  }
}

// With no limit pushed, bytesUntilLimit reports UINT64_MAX, and reading a tag at the end both
// returns 0 and records 0 as the last tag.
TEST(PBCodedInputStream, EmptyDataIsAtEndWithoutLimit) {
  PBCodedInputStream stream(HexData(""));
  EXPECT_TRUE(stream.isAtEnd());
  EXPECT_EQ(stream.bytesUntilLimit(), UINT64_MAX);
  EXPECT_EQ(stream.readTag(), 0);
  EXPECT_EQ(stream.lastTag(), 0);
}

TEST(PBCodedInputStream, LimitsBoundEveryRead) {
  // The leading 05 is a string length; the limit of 5 leaves only 4 bytes for that string's body.
  PBCodedInputStream stream(HexData("05 61 62 63 64 65 66 67 68 69 6A"));
  // pushLimit returns the previous limit, UINT64_MAX when none was set, and that value is what
  // popLimit must receive to restore it.
  const std::uint64_t outer = stream.pushLimit(5);
  EXPECT_EQ(outer, UINT64_MAX);
  EXPECT_EQ(stream.bytesUntilLimit(), 5u);
  // A nested limit may not reach beyond the current one, as the 10 > 5 in the message shows.
  EXPECT_TRUE(Raises([&] { stream.pushLimit(10); }, "NSInvalidArgumentException", "byteLimit > oldLimit: 10 > 5"));
  // A read that runs past the limit moves to the limit, then fails.
  EXPECT_TRUE(Raises([&] { stream.readString(); }, "NSParseErrorException", ""));
  // The failed read left the stream exactly at the limit, so isAtEnd is true and readTag returns
  // 0, just as at the end of the data.
  EXPECT_EQ(stream.position(), 5u);
  EXPECT_TRUE(stream.isAtEnd());
  EXPECT_EQ(stream.readTag(), 0);
  // After popping, position 5 holds 65 66 67 68, which little-endian makes 0x68676665.
  stream.popLimit(outer);
  EXPECT_FALSE(stream.isAtEnd());
  EXPECT_EQ(stream.readFixed32(), 0x68676665u);
}

TEST(PBCodedInputStream, SectionsMayNotRunPastTheData) {
  PBCodedInputStream negative(HexData("00 00"));
  // -1 and 3 are both invalid here: one is negative, and the other reaches past the 2 bytes of
  // data.
  EXPECT_TRUE(Raises([&] { negative.pushLimit(-1); }, "NSParseErrorException", ""));
  PBCodedInputStream oversized(HexData("00 00"));
  EXPECT_TRUE(Raises([&] { oversized.pushLimit(3); }, "NSParseErrorException", ""));
  // The rejected push left no limit behind.
  EXPECT_EQ(oversized.bytesUntilLimit(), UINT64_MAX);
  oversized.pushLimit(2);  // exactly to the end is fine

  // A nested message that claims more than the data holds, even when the data ends between two
  // of its fields, and one whose length is negative.
  for (const char* bytes : {"0A 05 08 01", "0A 04 08 01 10 02 08", "0A FF FF FF FF 0F 08 01"}) {
    SCOPED_TRACE(bytes);
    PBCodedInputStream stream(HexData(bytes));
    Chain chain;
    EXPECT_TRUE(Raises([&] { chain.mergeFromCodedInputStream(stream, nullptr); }, "NSParseErrorException", ""));
    // Whatever fails, the stream never reports a position past the data it was given.
    EXPECT_LE(stream.position(), Hex(bytes).size());
  }
}

// The same depth bound holds for messages, for groups, for skipMessage and for PBUnknownFieldSet
// parsing: 64 levels pass and 65 raise.
TEST(PBCodedInputStream, NestingStopsAt64Levels) {
  {
    PBCodedInputStream stream(PBData::dataWithBytes(nestedMessages(64)));
    Chain chain;
    chain.mergeFromCodedInputStream(stream, nullptr);
    EXPECT_EQ(chain.depth, 64);
    // Depth is counted per level entered and released on return, so after a full successful read
    // it is back at 0.
    EXPECT_EQ(stream.recursionDepth(), 0u);
  }
  const char* tooDeep = "recursionDepth(64) >= 64";
  {
    PBCodedInputStream stream(PBData::dataWithBytes(nestedMessages(65)));
    Chain chain;
    EXPECT_TRUE(Raises([&] { chain.mergeFromCodedInputStream(stream, nullptr); }, "NSParseErrorException", tooDeep));
  }
  {
    PBCodedInputStream stream(PBData::dataWithBytes(nestedGroups(64)));
    Chain chain;
    chain.mergeFromCodedInputStream(stream, nullptr);
    EXPECT_EQ(chain.depth, 64);
  }
  {
    PBCodedInputStream stream(PBData::dataWithBytes(nestedGroups(65)));
    Chain chain;
    EXPECT_TRUE(Raises([&] { chain.mergeFromCodedInputStream(stream, nullptr); }, "NSParseErrorException", tooDeep));
  }
  {
    PBCodedInputStream stream(PBData::dataWithBytes(nestedGroups(64)));
    // skipMessage walks the same 64 nested groups without a Chain and still finishes at the end of
    // the data.
    stream.skipMessage();
    EXPECT_TRUE(stream.isAtEnd());
  }
  {
    PBCodedInputStream stream(PBData::dataWithBytes(nestedGroups(65)));
    EXPECT_TRUE(Raises([&] { stream.skipMessage(); }, "NSParseErrorException", tooDeep));
  }
  {
    PBUnknownFieldSet set;
    set.mergeFromData(PBData::dataWithBytes(nestedGroups(64)));
    // The 64 nested groups form a single field 1 at the top level.
    EXPECT_EQ(set.countOfFields(), 1u);
    PBUnknownFieldSet deeper;
    EXPECT_TRUE(Raises([&] { deeper.mergeFromData(PBData::dataWithBytes(nestedGroups(65))); },
                       "NSParseErrorException", tooDeep));
  }
}

TEST(PBCodedInputStream, MessagesAndGroupsMustEndOnTheirTag) {
  // Group 1 closed by the end tag of field 2.
  PBCodedInputStream group(HexData("0B 08 01 14"));
  Chain chain;
  EXPECT_TRUE(Raises([&] { chain.mergeFromCodedInputStream(group, nullptr); }, "NSParseErrorException",
                     "Last tag: 20 should be 12"));
  // A nested message that stops on an end-of-group tag before its length.
  PBCodedInputStream message(HexData("0A 02 0C 08"));
  EXPECT_TRUE(Raises([&] { chain.mergeFromCodedInputStream(message, nullptr); }, "NSParseErrorException",
                     "Last tag: 12 should be 0"));
}

// The low three bits of each tag select the wire type (0 varint, 1 fixed64, 2 length-delimited, 3
// start group, 4 end group, 5 fixed32), and each expected position counts the tag byte as well.
TEST(PBCodedInputStream, SkipsEveryWireType) {
  struct SkipCase {
    const char* bytes;
    bool result;
    std::uint64_t position;
  };
  const SkipCase cases[] = {
      {"08 96 01", true, 3},                    // varint
      {"09 01 02 03 04 05 06 07 08", true, 9},  // fixed 64
      {"12 02 61 62", true, 4},                 // length-delimited
      {"1B 08 01 1C", true, 4},                 // group
      {"1C", false, 1},                         // end of group: nothing read
      {"1D 01 02 03 04", true, 5},              // fixed 32
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    PBCodedInputStream stream(HexData(c.bytes));
    EXPECT_EQ(stream.skipField(stream.readTag()), c.result);
    EXPECT_EQ(stream.position(), c.position);
  }
  // Wire type 7 matches none of the types above.
  PBCodedInputStream invalid(HexData("07"));
  EXPECT_TRUE(Raises([&] { invalid.skipField(invalid.readTag()); }, "NSParseErrorException", "Invalid tag 7"));
  PBCodedInputStream negative(HexData("12 FF FF FF FF 0F"));
  EXPECT_TRUE(Raises([&] { negative.skipField(negative.readTag()); }, "NSParseErrorException", ""));
  // 0x24 ends group 4 while the group opened by 0x1B needs 0x1C, so 36 is reported against 28.
  PBCodedInputStream wrongEnd(HexData("1B 08 01 24"));
  EXPECT_TRUE(Raises([&] { wrongEnd.skipField(wrongEnd.readTag()); }, "NSParseErrorException",
                     "Last tag: 36 should be 28"));
}

TEST(PBCodedInputStream, PlainFunctionsShareTheStreamState) {
  PBCodedInputStream stream(HexData("12 03 61 62 63 1A 01 FF"));
  // 0x12 is field 2 length-delimited and 0x1A is field 3; the plain functions advance the same
  // position that the member calls use.
  EXPECT_EQ(PBReadTag(stream), 0x12);
  EXPECT_EQ(PBReadRetainedString(stream)->value(), "abc");
  EXPECT_EQ(PBReadTag(stream), 0x1A);
  EXPECT_EQ(PBReadRetainedData(stream)->bytes(), Hex("FF"));
  EXPECT_TRUE(PBIsAtEnd(stream));
  // checkLastTagWas compares against the last tag readTag returned, here 0x1A = 26.
  EXPECT_NO_THROW(stream.checkLastTagWas(0x1A));
  EXPECT_TRUE(Raises([&] { stream.checkLastTagWas(0); }, "NSParseErrorException", "Last tag: 26 should be 0"));
}
