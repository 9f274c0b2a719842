// Our coded streams against protoc, the independent implementation of the wire format.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <sstream>
#include <vector>

#include "ProtocPeer.h"
#include "ProtocolBuffers2/PBCodedInputStream.h"
#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBUtilities.h"
#include "TestSupport.h"

namespace {

// The enumerators before Count are the kinds a sample can take; Count stays last because the
// generator draws a kind with a modulo by its value, so Count itself is never drawn.
enum class SampleKind { Int32, Int64, UInt32, UInt64, SInt32, SInt64, Bool, Enum, Fixed32, Fixed64, SFixed32, SFixed64,
                  Float, Double, String, Bytes, Message, Group, Count };

// One generated field: its kind, its field number and the value that write() puts on the wire and
// readAndCompare() and appendRaw() expect back.
struct SampleValue {
  SampleKind kind = SampleKind::Int32;
  std::int32_t field = 1;
  std::uint64_t bits = 0;                    // numbers: the value's bits
  std::string bytes;                         // strings and byte strings
  std::shared_ptr<PBUnknownFieldSet> nested; // messages and groups
};

// Lets readMessage fill an unknown-field set, which reads without a registry.
struct SetReader {
  // Held by reference, so the set the caller passes in is the one that gets filled.
  PBUnknownFieldSet& set;
  void mergeFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry*) {
    set.mergeFromCodedInputStream(input);
  }
};

// Deterministic source of samples: the same seed always yields the same sequence of values, so a
// failing index can be reproduced.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  // Any number of significant bits, so that every varint length occurs.
  std::uint64_t bits() { return random_() >> (random_() % 64); }

  SampleValue next() {
    SampleValue value;
    // Picks one of the kinds before Count with equal chance.
    value.kind = static_cast<SampleKind>(random_() % static_cast<int>(SampleKind::Count));
    // Most field numbers fall in 1 to 100000, which gives tags of one to three varint bytes.
    value.field = static_cast<std::int32_t>(1 + random_() % 100000);
    // About one value in twenty gets a field number within 1000 of 536870911, the largest legal
    // field number, so five-byte tags are exercised as well.
    if (random_() % 20 == 0) value.field = static_cast<std::int32_t>(536870911 - random_() % 1000);
    // Every kind draws bits, even kinds that ignore them, so the random sequence does not depend
    // on the kind drawn.
    value.bits = bits();
    switch (value.kind) {
      case SampleKind::String:
        value.bytes = text();
        break;
      case SampleKind::Bytes:
        value.bytes = binary();
        break;
      case SampleKind::Message:
      case SampleKind::Group:
        value.nested = nestedSet();
        break;
      default:
        break;
    }
    return value;
  }

 private:
  // Text that protoc cannot take for a nested message: empty, or starting with a zero byte.
  std::string text() {
    // One string in ten is empty.
    if (random_() % 10 == 0) return "";
    static const char* pieces[] = {"a", "Z", " ", "\"", "'", "\\", "\n", "\t", "\xC3\xA9", "\xE2\x82\xAC",
                                   "\xF0\x9F\x98\x80", "~", "\x7F", "0"};
    // The leading zero byte would be a tag with field number zero, which is not a valid tag, so
    // protoc cannot parse the bytes as a message; up to eleven pieces follow, mixing ASCII,
    // escapes and multi-byte UTF-8.
    std::string result(1, '\0');
    const auto length = random_() % 12;
    for (std::uint64_t i = 0; i < length; ++i) result += pieces[random_() % std::size(pieces)];
    return result;
  }

  std::string binary() {
    if (random_() % 10 == 0) return "";
    // Same leading zero byte as for text, followed by up to 39 arbitrary bytes.
    std::string result(1, '\0');
    const auto length = random_() % 40;
    for (std::uint64_t i = 0; i < length; ++i) result += static_cast<char>(random_() & 0xFF);
    return result;
  }

  // One to three fields of varints and fixed32 values.
  std::shared_ptr<PBUnknownFieldSet> nestedSet() {
    auto set = std::make_shared<PBUnknownFieldSet>();
    const auto fields = 1 + random_() % 3;
    for (std::uint64_t i = 0; i < fields; ++i) {
      // Field numbers 1 to 50 may repeat across the loop; the second argument asks for the field
      // to be created when it is absent.
      auto field = set->getFieldBuilder(static_cast<std::int32_t>(1 + random_() % 50), true);
      if (random_() % 2) {
        field->addVarint(bits());
      } else {
        field->addFixed32(static_cast<std::uint32_t>(random_()));
      }
    }
    return set;
  }

  // The single engine behind every draw, so the order of calls inside next() fixes the sequence.
  std::mt19937_64 random_;
};

// Wire type of each kind: 0 varint, 1 fixed 64-bit, 2 length-delimited, 3 start of a group, 5
// fixed 32-bit; every integer kind that is not fixed falls to the default, 0.
std::int32_t wireType(SampleKind kind) {
  switch (kind) {
    case SampleKind::Fixed32: case SampleKind::SFixed32: case SampleKind::Float: return 5;
    case SampleKind::Fixed64: case SampleKind::SFixed64: case SampleKind::Double: return 1;
    case SampleKind::String: case SampleKind::Bytes: case SampleKind::Message: return 2;
    case SampleKind::Group: return 3;
    default: return 0;
  }
}

// Each kind takes its value from the low bits of v.bits, truncated or reinterpreted, and
// readAndCompare and appendRaw derive the same number the same way.
void write(PBCodedOutputStream& out, const SampleValue& v) {
  const auto i32 = static_cast<std::int32_t>(v.bits);
  const auto u32 = static_cast<std::uint32_t>(v.bits);
  const auto i64 = static_cast<std::int64_t>(v.bits);
  switch (v.kind) {
    case SampleKind::Int32: out.writeInt32(v.field, i32); break;
    case SampleKind::Int64: out.writeInt64(v.field, i64); break;
    case SampleKind::UInt32: out.writeUInt32(v.field, u32); break;
    case SampleKind::UInt64: out.writeUInt64(v.field, v.bits); break;
    case SampleKind::SInt32: out.writeSInt32(v.field, i32); break;
    case SampleKind::SInt64: out.writeSInt64(v.field, i64); break;
    case SampleKind::Bool: out.writeBool(v.field, (v.bits & 1) != 0); break;
    case SampleKind::Enum: out.writeEnum(v.field, i32); break;
    case SampleKind::Fixed32: out.writeFixed32(v.field, u32); break;
    case SampleKind::Fixed64: out.writeFixed64(v.field, v.bits); break;
    case SampleKind::SFixed32: out.writeSFixed32(v.field, i32); break;
    case SampleKind::SFixed64: out.writeSFixed64(v.field, i64); break;
    // bit_cast keeps the exact bit pattern, NaN payloads included, which the bitwise comparison
    // when reading relies on.
    case SampleKind::Float: out.writeFloat(v.field, std::bit_cast<float>(u32)); break;
    case SampleKind::Double: out.writeDouble(v.field, std::bit_cast<double>(v.bits)); break;
    case SampleKind::String: out.writeString(v.field, v.bytes); break;
    case SampleKind::Bytes: out.writeData(v.field, *PBData::dataWithString(v.bytes)); break;
    case SampleKind::Message: out.writeMessage(v.field, *v.nested); break;
    case SampleKind::Group: out.writeUnknownGroup(v.field, *v.nested); break;
    case SampleKind::Count: break;
  }
}

// Reads one value back and says what differed, or "" when it matches.
std::string readAndCompare(PBCodedInputStream& in, const SampleValue& v) {
  // A wrong tag is reported by itself and the value is not read, because its length and encoding
  // would be unknown.
  const std::int32_t tag = in.readTag();
  if (tag != static_cast<std::int32_t>(PBWireFormatMakeTag(static_cast<std::uint32_t>(v.field), wireType(v.kind))))
    return "tag " + std::to_string(tag);
  const auto i32 = static_cast<std::int32_t>(v.bits);
  const auto u32 = static_cast<std::uint32_t>(v.bits);
  const auto i64 = static_cast<std::int64_t>(v.bits);
  bool same = false;
  switch (v.kind) {
    case SampleKind::Int32: same = in.readInt32() == i32; break;
    case SampleKind::Int64: same = in.readInt64() == i64; break;
    case SampleKind::UInt32: same = in.readUInt32() == u32; break;
    case SampleKind::UInt64: same = in.readUInt64() == v.bits; break;
    case SampleKind::SInt32: same = in.readSInt32() == i32; break;
    case SampleKind::SInt64: same = in.readSInt64() == i64; break;
    case SampleKind::Bool: same = in.readBool() == ((v.bits & 1) != 0); break;
    case SampleKind::Enum: same = in.readEnum() == i32; break;
    case SampleKind::Fixed32: same = in.readFixed32() == u32; break;
    case SampleKind::Fixed64: same = in.readFixed64() == v.bits; break;
    case SampleKind::SFixed32: same = in.readSFixed32() == i32; break;
    case SampleKind::SFixed64: same = in.readSFixed64() == i64; break;
    // Float and double are compared as bits, so a NaN that comes back unchanged counts as equal,
    // while operator== would reject it.
    case SampleKind::Float: same = std::bit_cast<std::uint32_t>(in.readFloat()) == u32; break;
    case SampleKind::Double: same = std::bit_cast<std::uint64_t>(in.readDouble()) == v.bits; break;
    case SampleKind::String: same = in.readString()->value() == v.bytes; break;
    case SampleKind::Bytes: same = platform::stringFromBytes(in.readData()->bytes()) == v.bytes; break;
    case SampleKind::Message: {
      PBUnknownFieldSet got;
      SetReader reader{got};
      // readMessage reads the length prefix and hands the bytes up to it to SetReader, which
      // merges them into got.
      in.readMessage(reader, nullptr);
      same = got.isEqual(*v.nested);
      break;
    }
    case SampleKind::Group: {
      PBUnknownFieldSet got;
      // The field number is passed so that the read ends at the matching end-group tag.
      in.readUnknownGroup(v.field, got);
      same = got.isEqual(*v.nested);
      break;
    }
    case SampleKind::Count: break;
  }
  return same ? "" : "value";
}

// The value as `protoc --decode_raw` prints a field it has no schema for.
void appendRaw(std::string& text, const std::string& indent, std::int32_t field, const SampleValue& v);

void appendRawSet(std::string& text, const std::string& indent, const PBUnknownFieldSet& set) {
  // Lines come out in the set's sorted field order, with a field's varints before its fixed32
  // values; they match protoc only if the set is written in that same order.
  auto fields = set.sortedFields();
  for (std::uint64_t f = 0; f < PBArrayCount(fields.get()); ++f) {
    const auto& field = static_cast<const PBField&>(*fields->objectAtIndex(f));
    for (std::uint64_t i = 0; i < PBArrayCount(field.varintList()); ++i)
      text += PBStringWithFormat("%s%d: %llu\n", indent.c_str(), field.number(),
                                 static_cast<unsigned long long>(field.varintList()->uint64AtIndex(i)));
    for (std::uint64_t i = 0; i < PBArrayCount(field.fixed32List()); ++i)
      text += PBStringWithFormat("%s%d: 0x%08x\n", indent.c_str(), field.number(), field.fixed32List()->uint32AtIndex(i));
  }
}

void appendRaw(std::string& text, const std::string& indent, std::int32_t field, const SampleValue& v) {
  const auto u32 = static_cast<std::uint32_t>(v.bits);
  const auto i32 = static_cast<std::int32_t>(v.bits);
  // Prints a decimal varint line for the field number passed in.
  auto varint = [&](std::uint64_t value) {
    text += PBStringWithFormat("%s%d: %llu\n", indent.c_str(), field, static_cast<unsigned long long>(value));
  };
  switch (v.kind) {
    // A negative int32 is sign-extended to 64 bits on the wire, so -1 prints as
    // 18446744073709551615.
    case SampleKind::Int32: varint(static_cast<std::uint64_t>(static_cast<std::int64_t>(i32))); break;
    case SampleKind::Int64: case SampleKind::UInt64: case SampleKind::Fixed64: case SampleKind::SFixed64: case SampleKind::Double:
      // Of this group only Int64 and UInt64 have wire type 0 and print in decimal; Fixed64,
      // SFixed64 and Double print their raw bits as sixteen hex digits.
      if (wireType(v.kind) == 0) {
        varint(v.bits);
      } else {
        text += PBStringWithFormat("%s%d: 0x%016llx\n", indent.c_str(), field, static_cast<unsigned long long>(v.bits));
      }
      break;
    // Enum prints only its 32-bit unsigned form, for example 4294967295 for -1, since writeEnum is
    // expected to emit five bytes rather than the ten that Int32 uses.
    case SampleKind::UInt32: case SampleKind::Enum: varint(u32); break;
    // ZigZag turns -1 into 1 and 1 into 2, the unsigned varint that protoc shows without a schema.
    case SampleKind::SInt32: varint(PBEncodeZigZag32(i32)); break;
    case SampleKind::SInt64: varint(PBEncodeZigZag64(static_cast<std::int64_t>(v.bits))); break;
    // Only the low bit decides the bool, matching write(), so 0 or 1 is printed.
    case SampleKind::Bool: varint(v.bits & 1); break;
    case SampleKind::Fixed32: case SampleKind::SFixed32: case SampleKind::Float:
      text += PBStringWithFormat("%s%d: 0x%08x\n", indent.c_str(), field, u32);
      break;
    case SampleKind::String: case SampleKind::Bytes:
      text += PBStringWithFormat("%s%d: ", indent.c_str(), field);
      // The expected line relies on AppendBufferAsString quoting and escaping the bytes the way
      // protoc does.
      AppendBufferAsString(*PBData::dataWithString(v.bytes), text);
      text += "\n";
      break;
    case SampleKind::Message: case SampleKind::Group:
      // Messages and groups both print as a brace block, with the nested fields indented two more
      // spaces.
      text += PBStringWithFormat("%s%d {\n", indent.c_str(), field);
      appendRawSet(text, indent + "  ", *v.nested);
      text += indent + "}\n";
      break;
    case SampleKind::Count: break;
  }
}

// Compares line by line and names the first difference.
void expectSameLines(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual), e(expected);
  std::string lineA, lineE;
  for (int line = 1;; ++line) {
    // The result of getline is tested before the line is used, so a shorter text counts as ended.
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreE = static_cast<bool>(std::getline(e, lineE));
    if (!moreA && !moreE) return;
    // "(end)" marks the text that ran out first. ASSERT stops at the first differing line instead
    // of flooding the log.
    ASSERT_EQ(moreA ? lineA : "(end)", moreE ? lineE : "(end)") << "line " << line;
  }
}

}  // namespace

TEST(Protoc, RandomValuesRoundTripAndAgreeWithDecodeRaw) {
  Generator generator(0x5EED2024);
  std::vector<SampleValue> values;
  // Ten thousand values, enough for every kind to show up with many lengths and field numbers.
  for (int i = 0; i < 10000; ++i) values.push_back(generator.next());

  auto output = std::make_shared<platform::Bytes>();
  // Output stream that appends everything handed to it to the shared buffer and reports the whole
  // length as written.
  struct Collect : PBOutputStream {
    explicit Collect(std::shared_ptr<platform::Bytes> sink) : sink(std::move(sink)) {}
    std::int64_t write(const std::uint8_t* bytes, std::uint64_t length) override {
      sink->insert(sink->end(), bytes, bytes + length);
      return static_cast<std::int64_t>(length);
    }
    std::shared_ptr<platform::Bytes> sink;
  };
  {
    // The inner scope ends the stream only after flush, so output holds every byte before it is
    // read.
    PBCodedOutputStream out(std::make_shared<Collect>(output), 64);  // small buffer: many hand-overs
    for (const SampleValue& value : values) write(out, value);
    out.flush();
  }

  // The bytes are read back in the order they were written, and each value is checked against its
  // sample.
  PBCodedInputStream in(PBData::dataWithBytes(*output));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string difference = readAndCompare(in, values[i]);
    ASSERT_EQ(difference, "") << "value " << i << " of kind " << static_cast<int>(values[i].kind);
  }
  // After the last value readTag returns 0, which shows that nothing is left over and that no
  // value was misread by length.
  EXPECT_EQ(in.readTag(), 0);

  std::string expected;
  for (const SampleValue& value : values) appendRaw(expected, "", value.field, value);
  // protoc's decode_raw is the outside check: our writer must produce exactly the fields protoc
  // sees.
  expectSameLines(ProtocDecodeRaw(*output), expected);
}

TEST(Protoc, ReadsWhatProtocEncodes) {
  // protoc writes the bytes from the text using peer.proto; the fields below are expected in the
  // order of their field numbers.
  const platform::Bytes bytes = ProtocEncode("vell.peer.Sample", R"(
    f_int32: -1
    f_int64: -9223372036854775808
    f_uint32: 4294967295
    f_uint64: 18446744073709551615
    f_sint32: -2147483648
    f_sint64: -1
    f_bool: true
    f_enum: NEG
    f_fixed32: 4294967295
    f_fixed64: 1
    f_sfixed32: -2
    f_sfixed64: -3
    f_float: 1.5
    f_double: -0.25
    f_string: "h\303\251llo"
    f_bytes: "\000\377"
    f_child { f_int32: 150 f_child { f_string: "deep" } }
    f_packed: [3, 270, 86942]
    f_packed_sint64: [-1, 1]
    f_packed_fixed32: [7, 8]
    Item { a: 5 }
    f_strings: "a"
    f_strings: ""
    f_big_number: 7
  )");

  PBCodedInputStream in(PBData::dataWithBytes(bytes));
  // Checks the next tag against the field number and wire type; the value is read separately after
  // it.
  auto expectTag = [&](std::uint32_t field, std::int32_t wire) {
    EXPECT_EQ(in.readTag(), static_cast<std::int32_t>(PBWireFormatMakeTag(field, wire))) << "field " << field;
  };
  expectTag(1, 0); EXPECT_EQ(in.readInt32(), -1);
  expectTag(2, 0); EXPECT_EQ(in.readInt64(), INT64_MIN);
  expectTag(3, 0); EXPECT_EQ(in.readUInt32(), UINT32_MAX);
  expectTag(4, 0); EXPECT_EQ(in.readUInt64(), UINT64_MAX);
  expectTag(5, 0); EXPECT_EQ(in.readSInt32(), INT32_MIN);
  expectTag(6, 0); EXPECT_EQ(in.readSInt64(), -1);
  expectTag(7, 0); EXPECT_TRUE(in.readBool());
  expectTag(8, 0); EXPECT_EQ(in.readEnum(), -1);  // protoc writes ten bytes, we read the low 32 bits
  expectTag(9, 5); EXPECT_EQ(in.readFixed32(), UINT32_MAX);
  expectTag(10, 1); EXPECT_EQ(in.readFixed64(), 1u);
  expectTag(11, 5); EXPECT_EQ(in.readSFixed32(), -2);
  expectTag(12, 1); EXPECT_EQ(in.readSFixed64(), -3);
  expectTag(13, 5); EXPECT_EQ(in.readFloat(), 1.5f);
  expectTag(14, 1); EXPECT_EQ(in.readDouble(), -0.25);
  expectTag(15, 2); EXPECT_EQ(in.readString()->value(), "h\xC3\xA9llo");
  expectTag(16, 2); EXPECT_EQ(in.readData()->bytes(), Hex("00 FF"));

  expectTag(17, 2);
  PBUnknownFieldSet child;
  SetReader reader{child};
  in.readMessage(reader, nullptr);
  // The grandchild comes back as a quoted string: 'z' is tag 0x7A (field 15, wire type 2), then
  // the length 4 and "deep".
  EXPECT_EQ(PBTextFormatForUnknownFieldSet(&child, "").value(), "1: 150\n17: \"z\\004deep\"\n");

  expectTag(18, 2);
  std::vector<std::int32_t> packed;
  // pushLimit bounds reading to the packed bytes and returns the previous limit, which popLimit
  // restores. Here 3, 270 and 86942 take 1, 2 and 3 bytes, a length of 6.
  const std::uint64_t outer = in.pushLimit(in.readInt32());
  while (in.bytesUntilLimit() != 0) packed.push_back(in.readInt32());
  in.popLimit(outer);
  EXPECT_EQ(packed, (std::vector<std::int32_t>{3, 270, 86942}));

  expectTag(19, 2);
  std::vector<std::int64_t> sints;
  // ZigZag encoding makes -1 and 1 the varints 1 and 2, one byte each, so the packed length is 2.
  const std::uint64_t outer2 = in.pushLimit(in.readInt32());
  while (in.bytesUntilLimit() != 0) sints.push_back(in.readSInt64());
  in.popLimit(outer2);
  EXPECT_EQ(sints, (std::vector<std::int64_t>{-1, 1}));

  expectTag(20, 2);
  // Two fixed32 values take eight bytes, so the length is checked directly and no limit is needed.
  EXPECT_EQ(in.readInt32(), 8);
  EXPECT_EQ(in.readFixed32(), 7u);
  EXPECT_EQ(in.readFixed32(), 8u);

  expectTag(21, 3);
  PBUnknownFieldSet item;
  // Reads the group's fields up to the end-group tag for field 21; its one field is a = 5 as field
  // 1.
  in.readUnknownGroup(21, item);
  EXPECT_EQ(item.getField(1)->varintList()->uint64AtIndex(0), 5u);

  expectTag(22, 2); EXPECT_EQ(in.readString()->value(), "a");
  expectTag(22, 2); EXPECT_EQ(in.readString()->value(), "");
  // The largest field number still decodes to the right tag.
  expectTag(536870911, 0); EXPECT_EQ(in.readInt32(), 7);
  EXPECT_EQ(in.readTag(), 0);

  // As unknown fields the same bytes survive a read and a write unchanged.
  PBUnknownFieldSet all;
  // Reading the bytes as unknown fields and writing them again must give the identical byte
  // string.
  all.mergeFromData(PBData::dataWithBytes(bytes));
  EXPECT_EQ(all.data()->bytes(), bytes);
}

TEST(Protoc, DecodesWhatWeWriteAsProtocWouldHaveWrittenIt) {
  // protoc's decode output for the bytes below: one line per field, packed elements on separate
  // lines, nested blocks indented two spaces.
  const std::string text =
      "f_int32: -1\n"
      "f_int64: -9223372036854775808\n"
      "f_uint32: 4294967295\n"
      "f_sint32: -2147483648\n"
      "f_sint64: -5\n"
      "f_bool: true\n"
      "f_enum: NEG\n"
      "f_fixed64: 18446744073709551615\n"
      "f_sfixed32: -2\n"
      "f_float: 1.5\n"
      "f_double: -0.25\n"
      "f_string: \"h\\303\\251llo\"\n"
      "f_child {\n  f_int32: 150\n}\n"
      "f_packed: 3\nf_packed: 270\nf_packed: -1\n"
      "Item {\n  a: 5\n}\n";

  PBUnknownFieldSet child;
  child.mergeVarintField(1, 150);
  PBUnknownFieldSet item;
  item.mergeVarintField(1, 5);
  auto packed = PBArray::arrayWithInt32s({3, 270, -1});
  // The stream writes into this array of 512 bytes. Its position after the last write is the
  // encoded length, and the array is cut to it afterwards so that protoc sees no trailing zeros.
  auto bytes = std::make_shared<platform::Bytes>(512);
  std::uint64_t length = 0;
  {
    PBCodedOutputStream out(bytes);
    out.writeInt32(1, -1);
    out.writeInt64(2, INT64_MIN);
    out.writeUInt32(3, UINT32_MAX);
    out.writeSInt32(5, INT32_MIN);
    out.writeSInt64(6, -5);
    out.writeBool(7, true);
    out.writeEnum(8, -1);  // five bytes; protoc reads it as -1 all the same
    out.writeFixed64(10, UINT64_MAX);
    out.writeSFixed32(11, -2);
    out.writeFloat(13, 1.5f);
    out.writeDouble(14, -0.25);
    out.writeString(15, "h\xC3\xA9llo");
    out.writeMessage(17, child);
    // Passes the tag of field 18 with wire type 2, the length-delimited form of a packed list.
    out.writeInt32s(18, *packed, PBWireFormatMakeTag(18, 2));
    out.writeUnknownGroup(21, item);
    // Read while the stream still exists, before the scope ends.
    length = out.state().position;
  }
  bytes->resize(length);
  // Our bytes, decoded by protoc with the schema, must print exactly the text protoc would have
  // produced from the same fields.
  EXPECT_EQ(ProtocDecode("vell.peer.Sample", *bytes), text);
}
