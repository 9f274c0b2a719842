/*
 * Tests reading and writing property lists in the binary and XML formats. A sample dictionary
 * holding every value type round-trips through both writers, and a Python plistlib script checks
 * compatibility in both directions. Binary files hand-built by binaryPlist and long XML strings
 * check that corrupt, cyclic, too deep or exploding input is reported as an error with a domain
 * and code instead of crashing. Further tests pin the nesting limit, type-specific accessors and
 * the values the writers refuse.
 */
#include "platform/base/property_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

using test_support::runProcess;
using test_support::TempFolder;

// A binary property list built object by object: each entry of `objects` is one encoded object
// (marker first); references and offsets are one byte wide.
Bytes binaryPlist(const std::vector<Bytes>& objects, std::uint8_t top = 0) {
  // Objects follow the 8-byte header in order, and each one's offset is recorded for the offset
  // table.
  Bytes file = bytesFromString("bplist00");
  std::vector<std::size_t> offsets;
  for (const Bytes& object : objects) {
    offsets.push_back(file.size());
    file.insert(file.end(), object.begin(), object.end());
  }
  const std::size_t table = file.size();
  // Offsets are written as single bytes, so a file built here must stay under 256 bytes.
  for (std::size_t offset : offsets) file.push_back(static_cast<std::uint8_t>(offset));
  // The 32-byte trailer only sets the low byte of each field: offset size and reference size are
  // 1, byte 15 is the object count, byte 23 the top object and byte 31 the table's start. For
  // binaryPlist({{0x08}}), the object sits at 8, the table at 9 and the file is 42 bytes long.
  Bytes trailer(32, 0);
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = static_cast<std::uint8_t>(objects.size());
  trailer[23] = top;
  trailer[31] = static_cast<std::uint8_t>(table);
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

// Covers every value type with edge cases: both int64 limits, the uint64 maximum, empty string,
// data and array, a 4-byte UTF-8 character and dates outside the int32 range of seconds.
PropertyList sample() {
  PropertyList::Dictionary nested{{"inner", PropertyList(PropertyList::Array{PropertyList(1), PropertyList("two")})}};
  return PropertyList(PropertyList::Dictionary{
      {"string", PropertyList("héllo \xF0\x9F\x98\x80")},
      {"empty", PropertyList("")},
      {"zero", PropertyList(0)},
      {"negative", PropertyList(-5)},
      {"min", PropertyList(std::numeric_limits<std::int64_t>::min())},
      {"max", PropertyList(std::numeric_limits<std::int64_t>::max())},
      {"unsigned", PropertyList(std::numeric_limits<std::uint64_t>::max())},
      {"real", PropertyList(0.1)},
      {"huge", PropertyList(-1e300)},
      {"yes", PropertyList(true)},
      {"no", PropertyList(false)},
      {"date", PropertyList(Date::fromSecondsSince1970(1700000000))},
      {"after2038", PropertyList(Date::fromSecondsSince1970(4102444800.0))},  // 2100, beyond int32 seconds
      {"before1933", PropertyList(Date::fromSecondsSince1970(-2208988800.0))},  // 1900
      {"data", PropertyList(Bytes{0, 1, 2, 0xFF})},
      {"emptyData", PropertyList(Bytes{})},
      {"array", PropertyList(PropertyList::Array{PropertyList("a"), PropertyList(PropertyList::Array{})})},
      {"dictionary", PropertyList(std::move(nested))},
  });
}

class PropertyListFormatTest : public ::testing::TestWithParam<PropertyListFormat> {};

TEST_P(PropertyListFormatTest, EveryTypeRoundTrips) {
  auto bytes = writePropertyList(sample(), GetParam());
  ASSERT_TRUE(bytes) << bytes.error().description();
  PropertyListFormat format{};
  // The reader reports which format it detected, and this must equal the one written.
  auto back = readPropertyList(*bytes, &format);
  ASSERT_TRUE(back) << back.error().description();
  EXPECT_EQ(format, GetParam());
  EXPECT_EQ(*back, sample());
  // The uint64 maximum can only be read as unsigned; asInteger answers empty rather than wrapping
  // it.
  EXPECT_EQ(back->find("unsigned")->asUnsignedInteger(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(back->find("unsigned")->asInteger());
  EXPECT_EQ(back->find("min")->asInteger(), std::numeric_limits<std::int64_t>::min());
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListFormatTest,
                         ::testing::Values(PropertyListFormat::Binary, PropertyListFormat::Xml),
                         [](const auto& info) { return info.param == PropertyListFormat::Binary ? "Binary" : "Xml"; });

// Only the binary format is checked here for quarter seconds and Uid values.
TEST(PropertyListTest, BinaryKeepsFractionalSecondsAndUids) {
  PropertyList value(PropertyList::Array{PropertyList(Date::fromSecondsSince1970(1700000000.25)),
                                         PropertyList(PropertyList::Uid{7})});
  auto bytes = writePropertyList(value, PropertyListFormat::Binary);
  ASSERT_TRUE(bytes);
  auto back = readPropertyList(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, value);
}

// Python's plistlib is an independent reader and writer of both formats.
TEST(PropertyListTest, PythonReadsWhatWeWriteAndWeReadWhatItWrites) {
  TempFolder folder;
  auto ours = writePropertyList(sample(), PropertyListFormat::Binary);
  ASSERT_TRUE(ours);
  ASSERT_TRUE(writeFileAtomically(folder / "ours.plist", *ours));
  const std::string script = R"(
import plistlib, sys, datetime
d = plistlib.load(open(sys.argv[1], 'rb'))
print(d['string'], d['negative'], d['min'], d['unsigned'], d['real'], d['yes'], d['date'], d['after2038'],
      d['before1933'], d['data'].hex(), d['dictionary']['inner'])
theirs = {'big': 2**64 - 1, 'neg': -7, 'when': datetime.datetime(2100, 1, 1, 0, 0, 0, 500000),
          'text': 'caf\u00e9', 'list': [1.5, True, b'\x00\x01']}
open(sys.argv[2], 'wb').write(plistlib.dumps(theirs, fmt=plistlib.FMT_BINARY))
open(sys.argv[3], 'wb').write(plistlib.dumps({'text': 'caf\u00e9', 'n': -3}, fmt=plistlib.FMT_XML))
)";
  auto result = runProcess({"python3", "-c", script, (folder / "ours.plist").string(),
                            (folder / "theirs.plist").string(), (folder / "theirs.xml").string()});
  // Exit code 127 is taken as python3 being missing, so the test is skipped rather than failed.
  if (result.exitCode == 127) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "héllo \xF0\x9F\x98\x80 -5 -9223372036854775808 18446744073709551615 0.1 True 2023-11-14 22:13:20 "
            "2100-01-01 00:00:00 1900-01-01 00:00:00 000102ff [1, 'two']\n");

  auto theirs = readFile(folder / "theirs.plist");
  ASSERT_TRUE(theirs);
  auto read = readPropertyList(*theirs);
  ASSERT_TRUE(read) << read.error().description();
  EXPECT_EQ(read->find("big")->asUnsignedInteger(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read->find("neg")->asInteger(), -7);
  // Python's 500000 microseconds must come back as exactly half a second.
  EXPECT_EQ(read->find("when")->asDate(), Date::fromSecondsSince1970(4102444800.5));
  EXPECT_EQ(*read->find("text")->asString(), "café");
  EXPECT_EQ(*read->find("list"),
            PropertyList(PropertyList::Array{PropertyList(1.5), PropertyList(true), PropertyList(Bytes{0, 1})}));

  auto xml = readFile(folder / "theirs.xml");
  ASSERT_TRUE(xml);
  PropertyListFormat format{};
  auto readXml = readPropertyList(*xml, &format);
  ASSERT_TRUE(readXml);
  EXPECT_EQ(format, PropertyListFormat::Xml);
  EXPECT_EQ(*readXml->find("text")->asString(), "café");
  EXPECT_EQ(readXml->find("n")->asInteger(), -3);
}

TEST(PropertyListTest, AccessorsAnswerOnlyForTheirType) {
  PropertyList text("7");
  EXPECT_EQ(text.type(), PropertyList::Type::String);
  EXPECT_FALSE(text.asInteger());
  EXPECT_FALSE(text.asBoolean());
  EXPECT_EQ(text.asDictionary(), nullptr);
  EXPECT_EQ(text.find("x"), nullptr);
  // An unsigned 7 answers both integer accessors and equals a signed 7.
  PropertyList number(7u);
  EXPECT_EQ(number.asInteger(), 7);
  EXPECT_EQ(number.asUnsignedInteger(), 7u);
  EXPECT_EQ(number, PropertyList(7));  // small unsigned values are plain integers
  EXPECT_FALSE(PropertyList(-1).asUnsignedInteger());
  // A real never answers as an integer, even when it is whole.
  EXPECT_FALSE(PropertyList(1.0).asInteger());
  // A default-constructed value is a dictionary.
  EXPECT_EQ(PropertyList().type(), PropertyList::Type::Dictionary);
}

struct BadInput {
  const char* name;
  Bytes bytes;
  std::int64_t code;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const BadInput& value, std::ostream* out) { *out << value.name; }

std::vector<BadInput> badInputs() {
  // 600 nested arrays go past the depth limit, so reading must stop with the too-large code.
  std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 600; ++i) deepXml += "<array>";
  for (int i = 0; i < 600; ++i) deepXml += "</array>";
  deepXml += "</plist>";

  // 600 arrays, each holding the next, with two-byte offsets and references.
  Bytes deepBinary = bytesFromString("bplist00");
  std::vector<std::size_t> offsets;
  // Object i is array marker 0xA1 with a two-byte reference to object i+1, and the last is an
  // empty array (0xA0); object i starts at 8 + 3i, so the table begins at 1806, which needs the
  // two-byte offsets.
  for (int i = 0; i < 600; ++i) {
    offsets.push_back(deepBinary.size());
    if (i == 599) {
      deepBinary.push_back(0xA0);
    } else {
      deepBinary.push_back(0xA1);
      deepBinary.push_back(static_cast<std::uint8_t>((i + 1) >> 8));
      deepBinary.push_back(static_cast<std::uint8_t>(i + 1));
    }
  }
  std::size_t table = deepBinary.size();
  for (std::size_t offset : offsets) {
    deepBinary.push_back(static_cast<std::uint8_t>(offset >> 8));
    deepBinary.push_back(static_cast<std::uint8_t>(offset));
  }
  Bytes trailer(32, 0);
  trailer[6] = 2;
  trailer[7] = 2;
  // The count 600 does not fit one byte, so it fills bytes 14 and 15 of the trailer.
  trailer[14] = 600 >> 8;
  trailer[15] = 600 & 0xFF;
  trailer[30] = static_cast<std::uint8_t>(table >> 8);
  trailer[31] = static_cast<std::uint8_t>(table);
  deepBinary.insert(deepBinary.end(), trailer.begin(), trailer.end());

  // 40 arrays, each holding the next one twice: 2^40 values once every reference is copied.
  std::vector<Bytes> doubling;
  // Every array holds two references to the next, and object 40 is a single false, so a reader
  // that copies shared references would build 2^40 leaves; this must fail as too large instead.
  for (std::uint8_t i = 0; i < 40; ++i) doubling.push_back({0xA2, std::uint8_t(i + 1), std::uint8_t(i + 1)});
  doubling.push_back({0x08});

  // Halving a valid file cuts off its trailer and offset table.
  Bytes truncated = *writePropertyList(sample(), PropertyListFormat::Binary);
  truncated.resize(truncated.size() / 2);
  Bytes badOffset = binaryPlist({{0x08}});
  // size() - 33 is the byte just before the 32-byte trailer, the only entry of the offset table;
  // 0xF0 is 240, past the 42-byte file.
  badOffset[badOffset.size() - 33] = 0xF0;  // the one offset points past the objects

  return {
      {"Empty", {}, kPropertyListReadCorruptError},
      {"Text", bytesFromString("just some words"), kPropertyListReadCorruptError},
      {"UnclosedXml", bytesFromString("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), kPropertyListReadCorruptError},
      {"HeaderOnly", bytesFromString("bplist00"), kPropertyListReadCorruptError},
      {"Truncated", truncated, kPropertyListReadCorruptError},
      {"OffsetOutside", badOffset, kPropertyListReadCorruptError},
      {"ReferenceOutside", binaryPlist({{0xA1, 0x05}}), kPropertyListReadCorruptError},
      {"SelfContaining", binaryPlist({{0xA1, 0x00}}), kPropertyListReadCorruptError},
      {"Cycle", binaryPlist({{0xA1, 0x01}, {0xD1, 0x02, 0x00}, {0x51, 'k'}}), kPropertyListReadCorruptError},
      {"StringPastEnd", binaryPlist({{0x5F, 0x10, 0x7F, 'a'}}), kPropertyListReadCorruptError},
      {"UnknownMarker", binaryPlist({{0x70}}), kPropertyListReadCorruptError},
      {"KeyWithNul", binaryPlist({{0xD1, 0x01, 0x02}, {0x53, 'a', 0, 'b'}, {0x09}}), kPropertyListReadCorruptError},
      {"Utf16KeyWithNul", binaryPlist({{0xD1, 0x01, 0x02}, {0x61, 0, 0}, {0x09}}), kPropertyListReadCorruptError},
      {"StringWithNul", binaryPlist({{0x53, 'a', 0, 'b'}}), kPropertyListReadCorruptError},
      {"Utf16StringWithNul", binaryPlist({{0xA1, 0x01}, {0x62, 0, 'a', 0, 0}}), kPropertyListReadCorruptError},
      {"KeyNotAString", binaryPlist({{0xD1, 0x01, 0x02}, {0x10, 0x01}, {0x09}}), kPropertyListReadCorruptError},
      {"AsciiStringWithAByteAbove127", binaryPlist({{0x52, 0xEE, '1'}}), kPropertyListReadCorruptError},
      {"KeyNotUtf8", binaryPlist({{0xD1, 0x01, 0x02}, {0x51, 0xFF}, {0x09}}), kPropertyListReadCorruptError},
      {"XmlWithNul", Bytes{'<', 'p', 'l', 'i', 's', 't', '>', 0, '<', '/', 'p', 'l', 'i', 's', 't', '>'},
       kPropertyListReadCorruptError},
      {"DeepXml", bytesFromString(deepXml), kPropertyListTooLargeError},
      {"DeepBinary", deepBinary, kPropertyListTooLargeError},
      {"SharedReferenceBomb", binaryPlist(doubling), kPropertyListTooLargeError},
  };
}

class PropertyListBadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(PropertyListBadInputTest, IsAnErrorNotACrash) {
  // Every bad input must fail with the property list domain and the listed code, never with a
  // crash or some other error.
  auto read = readPropertyList(GetParam().bytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().domain(), kPropertyListErrorDomain);
  EXPECT_EQ(read.error().code(), GetParam().code) << read.error().description();
}

INSTANTIATE_TEST_SUITE_P(Cases, PropertyListBadInputTest, ::testing::ValuesIn(badInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyListTest, NestingUpToTheLimitIsRead) {
  PropertyList value("leaf");
  // The leaf plus kPropertyListMaxDepth - 1 arrays reaches exactly the limit, which both formats
  // must write and read back.
  for (std::size_t i = 1; i < kPropertyListMaxDepth; ++i) value = PropertyList(PropertyList::Array{value});
  for (auto format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
    auto bytes = writePropertyList(value, format);
    ASSERT_TRUE(bytes);
    auto back = readPropertyList(*bytes);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(*back, value);
  }
  // One more level makes the writer itself refuse, with the write-invalid code.
  auto tooDeep = writePropertyList(PropertyList(PropertyList::Array{value}), PropertyListFormat::Binary);
  ASSERT_FALSE(tooDeep);
  EXPECT_EQ(tooDeep.error().code(), kPropertyListWriteInvalidError);
}

TEST(PropertyListTest, ValuesTheFileCannotHoldAreWriteErrors) {
  // A NUL in a string or key and an infinite date cannot be stored, and both formats must refuse
  // them.
  const PropertyList cases[] = {
      PropertyList(std::string("a\0b", 3)),
      PropertyList(PropertyList::Dictionary{{std::string("k\0", 2), PropertyList(1)}}),
      PropertyList(Date::fromSecondsSince1970(std::numeric_limits<double>::infinity())),
  };
  for (const auto& value : cases) {
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
      auto bytes = writePropertyList(value, format);
      ASSERT_FALSE(bytes);
      EXPECT_EQ(bytes.error().code(), kPropertyListWriteInvalidError);
    }
  }
}

}  // namespace
}  // namespace platform
