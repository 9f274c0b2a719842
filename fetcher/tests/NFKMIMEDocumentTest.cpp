/*
 * Tests NFKMIMEDocument in several ways. It covers how the boundary is chosen and kept, refusal of
 * headers with line breaks, and the layout of a header block. It checks that the array, buffer and
 * input stream outputs give the same bytes and lengths, and that what is generated parses back
 * into equal parts. Further cases check which lines count as delimiters when splitting, how header
 * blocks parse, and searching across regions, and how parts compare. The helpers build buffers
 * from many regions and look at region addresses, to show that bodies are shared with the original
 * bytes rather than copied.
 */
#include "fetcher/NFKMIMEDocument.h"

#include <gtest/gtest.h>

#include "fetcher/NFKGatherInputStream.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/net/input_stream.h"

namespace {

using platform::DispatchData;

DispatchData bytesOf(std::string_view text) { return DispatchData(text); }

std::string text(const DispatchData& bytes) {
  auto flat = bytes.flattened();
  return std::string(flat.begin(), flat.end());
}

// The buffer made of these pieces, each one region.
DispatchData regions(const std::vector<std::string>& pieces) {
  // Concatenating piece by piece onto an initially empty buffer gives one region per piece.
  DispatchData all;
  for (const auto& piece : pieces) all = DispatchData::concat(all, bytesOf(piece));
  return all;
}

// The address of the first byte of a buffer's first region.
const std::uint8_t* firstByte(const DispatchData& bytes) {
  const std::uint8_t* first = nullptr;
  // Returning false stops after the first region. An empty buffer leaves the result null.
  bytes.applyRegions([&](std::size_t, const std::uint8_t* region, std::size_t) {
    first = region;
    return false;
  });
  return first;
}

// Every region of `whole`, to see whether one of them is the given bytes in place.
bool refersTo(const DispatchData& whole, const std::uint8_t* bytes) {
  bool found = false;
  whole.applyRegions([&](std::size_t, const std::uint8_t* region, std::size_t) {
    // Returning true visits every region. Only a region starting exactly at the address counts.
    found = found || region == bytes;
    return true;
  });
  return found;
}

std::uint64_t length(NFKMIMEDocument& document) {
  std::uint64_t result = 0;
  // Only the length is wanted; the null arguments skip the pieces and the boundary.
  document.generateDataArray(nullptr, &result, nullptr);
  return result;
}

TEST(NFKMIMEDocumentTest, BoundaryIsTheFixedTextUnlessAPartHoldsIt) {
  struct Case {
    std::string name;
    std::vector<std::string> bodies;
    NFKMIMEHeaders headers;
    std::uint32_t seed;
    std::string expected;
  };
  // Bodies that hold the fixed candidate and the nine seeded ones after it (seed 1: 1 to 9).
  std::string everyCandidate = "END_OF_PART";
  for (int i = 1; i <= 9; ++i) {
    char candidate[32];
    // Gives " END_OF_PART_00000001" through " END_OF_PART_00000009", with eight lowercase hex
    // digits, the form the seeded candidates take.
    std::snprintf(candidate, sizeof candidate, " END_OF_PART_%08x", i);
    everyCandidate += candidate;
  }
  std::vector<Case> cases = {
      {"no parts", {}, {}, 0, "END_OF_PART"},
      {"parts without it", {"hello", ""}, {{"Content-Type", "text/plain"}}, 0, "END_OF_PART"},
      {"a body holds it", {"xEND_OF_PARTx"}, {}, 16, "END_OF_PART_00000010"},
      {"a header holds it", {"x"}, {{"X-Note", "END_OF_PART"}}, 16, "END_OF_PART_00000010"},
      // Ten clashes: the eleventh number (seed + 9) is used up, the next two make the fallback.
      {"every tested candidate clashes", {everyCandidate}, {}, 1, "0000000b_palmoru_0000000c"},
  };
  // Seed 16 gives the candidate "END_OF_PART_00000010", the seed in eight hex digits. A seed of 0
  // means seedRandomWith is not called.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NFKMIMEDocument document;
    for (const auto& body : c.bodies) document.addPartWithHeaders(c.headers, bytesOf(body));
    if (c.seed) document.seedRandomWith(c.seed);
    EXPECT_EQ(document.boundary(), c.expected);
    // Asked a second time, the document returns the same boundary without choosing again.
    EXPECT_EQ(document.boundary(), c.expected);  // kept once chosen
  }
}

TEST(NFKMIMEDocumentTest, ASetBoundaryHoldsUntilAPartIsAdded) {
  NFKMIMEDocument document;
  document.addPartWithHeaders(std::nullopt, bytesOf("body"));
  // A set boundary is used as given while no part is added. Adding a part drops it, and the
  // default is chosen again.
  document.setBoundary("my-boundary");
  std::string used;
  document.generateDataArray(nullptr, nullptr, &used);
  EXPECT_EQ(used, "my-boundary");
  document.addPartWithHeaders(std::nullopt, bytesOf("more"));
  EXPECT_EQ(document.boundary(), "END_OF_PART");
}

TEST(NFKMIMEDocumentTest, HeaderHoldingALineBreakIsRefused) {
  const NFKMIMEHeaders refused[] = {
      {{"Content-Type", "text/plain\r\n\r\ninjected body"}},
      {{"X-Note", "one\ntwo"}},
      {{"X-Note", "one\rtwo"}},
      {{"X-Bad\r\nName", "v"}},
  };
  // A CR or LF in any value or name is refused, and the document is left without the part. The
  // quoted space in the final check is accepted.
  for (const auto& headers : refused) {
    NFKMIMEDocument document;
    EXPECT_FALSE(document.addPartWithHeaders(headers, bytesOf("body")));
    EXPECT_TRUE(document.parts().empty());
  }
  NFKMIMEDocument document;
  EXPECT_TRUE(document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "text/plain; a=\"b c\""}}, bytesOf("body")));
  EXPECT_EQ(document.parts().size(), 1u);
}

TEST(NFKMIMEDocumentTest, HeaderBlockIsSortedWithoutRegardToCase) {
  NFKMIMEHeaders headers = {{"Content-Type", "text/plain"}, {"content-length", "5"}};
  // Sorted by name ignoring case, so "content-length" comes before "Content-Type" and each name
  // keeps its own case. Absent or empty headers leave only the blank line.
  EXPECT_EQ(text(NFKMIMEDocument::dataWithHeaders(headers)), "content-length: 5\r\nContent-Type: text/plain\r\n\r\n");
  EXPECT_EQ(text(NFKMIMEDocument::dataWithHeaders(std::nullopt)), "\r\n");
  EXPECT_EQ(text(NFKMIMEDocument::dataWithHeaders(NFKMIMEHeaders{})), "\r\n");
}

TEST(NFKMIMEDocumentTest, ThreeOutputFormsGiveTheSameBytesAndTheExactLength) {
  NFKMIMEDocument empty;
  empty.addPartWithHeaders(std::nullopt, DispatchData());
  std::string boundary = empty.boundary();
  // Opening "\r\n--" plus b plus "\r\n" (b+6), the empty header block "\r\n" (2) and the closing
  // "\r\n--" plus b plus "--\r\n" (b+8) make 2b+16, which is 38 for the 11-character default.
  EXPECT_EQ(length(empty), 2 * boundary.size() + 16);

  NFKMIMEDocument document;
  platform::Bytes media(200000);
  // i*7 is cut to a byte, giving 200000 bytes that repeat every 256.
  for (std::size_t i = 0; i < media.size(); ++i) media[i] = static_cast<std::uint8_t>(i * 7);
  DispatchData mediaData(std::move(media));
  document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "application/json"}}, bytesOf("{\"title\":\"n\"}"));
  document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "image/jpeg"}}, mediaData);

  std::vector<DispatchData> pieces;
  std::uint64_t arrayLength = 0;
  document.generateDataArray(&pieces, &arrayLength, nullptr);
  DispatchData joined;
  for (const auto& piece : pieces) joined = DispatchData::concat(joined, piece);

  DispatchData buffer;
  std::uint64_t bufferLength = 0;
  std::string used;
  document.generateDispatchData(&buffer, &bufferLength, &used);

  std::shared_ptr<platform::InputStream> stream;
  std::uint64_t streamLength = 0;
  document.generateInputStream(&stream, &streamLength, nullptr);
  // Reads the stream to its end, so the stream's bytes can be compared with the other two forms.
  auto streamed = NFKDataFromInputStream(stream);

  // Each part is preceded by CRLF, two dashes, the boundary and CRLF, then its header block and
  // body. The document closes with CRLF, the boundary between dashes, and CRLF.
  std::string expected = "\r\n--" + used + "\r\nContent-Type: application/json\r\n\r\n{\"title\":\"n\"}" + "\r\n--" + used +
                         "\r\nContent-Type: image/jpeg\r\n\r\n" + text(mediaData) + "\r\n--" + used + "--\r\n";
  EXPECT_EQ(text(buffer), expected);
  EXPECT_EQ(text(joined), expected);
  ASSERT_TRUE(streamed);
  EXPECT_EQ(std::string(streamed->begin(), streamed->end()), expected);
  EXPECT_EQ(bufferLength, expected.size());
  EXPECT_EQ(arrayLength, expected.size());
  EXPECT_EQ(streamLength, expected.size());
  // The media bytes are sent from where they are, not copied.
  EXPECT_TRUE(refersTo(buffer, firstByte(mediaData)));
}

TEST(NFKMIMEDocumentTest, ParsingWhatWasGeneratedGivesThePartsBack) {
  NFKMIMEDocument document;
  // 18 bytes holding a NUL, 0xff, line breaks, dashes and part of the default boundary. The
  // explicit length keeps the NUL.
  std::string binary("\0\xff\r\n--\r\n\r\nEND_OF\r\n", 18);
  document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "application/json; charset=UTF-8"}, {"X-Id", "7"}},
                              bytesOf("{\"a\":1}"));
  document.addPartWithHeaders(std::nullopt, bytesOf(binary));
  document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "text/plain"}}, DispatchData());
  DispatchData body;
  std::string boundary;
  document.generateDispatchData(&body, nullptr, &boundary);

  auto parts = NFKMIMEDocument::MIMEPartsWithBoundary(boundary, body);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Parts compare equal by headers and body bytes.
    EXPECT_EQ(*(*parts)[i], *document.parts()[i]);
  }
  // A part generated without headers parses back with headers absent, not as an empty map.
  EXPECT_FALSE((*parts)[1]->headers());
  EXPECT_EQ(text((*parts)[1]->body()), binary);
}

TEST(NFKMIMEDocumentTest, SplitBodiesShareTheReceivedBytes) {
  // Hand-written with boundary "B" and no line break before the first delimiter.
  std::string received = "--B\r\nA: 1\r\n\r\nfirst body\r\n--B\r\n\r\nsecond\r\n--B--\r\n";
  DispatchData whole(platform::bytesFromString(received));
  auto parts = NFKMIMEDocument::MIMEPartsWithBoundary("B", whole);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ(text((*parts)[0]->body()), "first body");
  // The parsed body's first region starts inside the received bytes, at the offset of its text, so
  // the body is shared rather than copied.
  EXPECT_EQ(firstByte((*parts)[0]->body()), firstByte(whole) + received.find("first body"));
  EXPECT_EQ(firstByte((*parts)[1]->body()), firstByte(whole) + received.find("second"));
}

TEST(NFKMIMEDocumentTest, SplittingFindsOnlyDelimiterLines) {
  struct Case {
    std::string name;
    DispatchData body;
    std::vector<std::pair<std::optional<NFKMIMEHeaders>, std::string>> parts;  // nothing: no parts
  };
  // A delimiter counts only at a line start, followed by optional blanks and then a line end or
  // "--". Text before the first delimiter and after the closing one is ignored. Lone LF line ends
  // are accepted. A part of headers only has an empty body, and a part without header lines is all
  // body. "--BOUND" and "--Bee" are not delimiters for "B".
  std::vector<Case> cases = {
      {"the boundary's text inside a body is data",
       bytesOf("--B\r\nA: 1\r\n\r\nsee B and --B inline\r\n--B--"),
       {{NFKMIMEHeaders{{"A", "1"}}, "see B and --B inline"}}},
      {"preamble and epilogue are ignored",
       bytesOf("preamble\r\n--B\r\n\r\nx\r\n--B--\r\nepilogue --B\r\n"),
       {{std::nullopt, "x"}}},
      {"white space after the boundary", bytesOf("--B  \r\n\r\nx\r\n--B\t\r\n\r\ny\r\n--B--"), {{std::nullopt, "x"}, {std::nullopt, "y"}}},
      {"line feeds alone", bytesOf("--B\nA: 1\n\nx\n--B--\n"), {{NFKMIMEHeaders{{"A", "1"}}, "x"}}},
      {"a part of headers only", bytesOf("--B\r\nA: 1\r\n--B--"), {{NFKMIMEHeaders{{"A", "1"}}, ""}}},
      {"a part without headers or blank line", bytesOf("--B\r\nplain text\r\n--B--"), {{std::nullopt, "plain text"}}},
      {"an empty part", bytesOf("--B\r\n\r\n--B--"), {{std::nullopt, ""}}},
      {"a longer word at a line start is no delimiter", regions({"--B\r\nA: 1\r\n\r\nxy\r\n-", "-BOU", "ND--"}), {}},
      {"the boundary only once", bytesOf("--B\r\nA: 1\r\n\r\nx"), {}},
      {"the boundary's text followed by other text", bytesOf("--B\r\n\r\nx\r\n--Bee\r\n--B--"), {{std::nullopt, "x\r\n--Bee"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parts = NFKMIMEDocument::MIMEPartsWithBoundary("B", c.body);
    // No expected parts means parsing must give nothing at all.
    if (c.parts.empty()) {
      EXPECT_FALSE(parts);
      continue;
    }
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), c.parts.size());
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ((*parts)[i]->headers(), c.parts[i].first);
      EXPECT_EQ(text((*parts)[i]->body()), c.parts[i].second);
    }
  }
  // A boundary that begins with dashes, as curl makes them.
  auto dashed = NFKMIMEDocument::MIMEPartsWithBoundary("----x1", bytesOf("------x1\r\n\r\na\r\n------x1\r\n\r\nb\r\n------x1--\r\n"));
  ASSERT_TRUE(dashed);
  ASSERT_EQ(dashed->size(), 2u);
  EXPECT_EQ(text((*dashed)[1]->body()), "b");
  // A boundary whose delimiter lines straddle regions.
  auto split = NFKMIMEDocument::MIMEPartsWithBoundary(
      "BOUND", regions({"--BO", "UND\r\nA: 1\r\n\r\nxy\r\n-", "-BOU", "ND--"}));
  ASSERT_TRUE(split);
  ASSERT_EQ(split->size(), 1u);
  EXPECT_EQ(text((*split)[0]->body()), "xy");
}

TEST(NFKMIMEDocumentTest, HeaderBlocks) {
  struct Case {
    std::string name;
    std::string block;
    std::optional<NFKMIMEHeaders> expected;
  };
  // A leading blank line is skipped. Blanks before a value are dropped but trailing ones kept, as
  // in "two ". A line starting with a blank continues the value, losing only the line break.
  // Repeated names are joined with ", ", and lines without a colon are skipped. A block that is
  // not UTF-8 gives no headers at all.
  std::vector<Case> cases = {
      {"one per line, blanks before a value skipped", "\r\nA: 1\r\nB:\t two \r\n", NFKMIMEHeaders{{"A", "1"}, {"B", "two "}}},
      {"an empty value stays empty", "A:\r\nB: 2\r\n", NFKMIMEHeaders{{"A", ""}, {"B", "2"}}},
      {"a folded value goes on", "A: one\r\n two\r\n\tthree: 3\r\nB: 2", NFKMIMEHeaders{{"A", "one two\tthree: 3"}, {"B", "2"}}},
      {"blanks before the first name are skipped", "  A: 1\r\n", NFKMIMEHeaders{{"A", "1"}}},
      {"a repeated name keeps both values", "A: 1\r\nA: 2\r\n", NFKMIMEHeaders{{"A", "1, 2"}}},
      {"a line without a colon is skipped", "A: 1\r\nnonsense\r\nB: 2\r\n", NFKMIMEHeaders{{"A", "1"}, {"B", "2"}}},
      {"a value holding colons", "Content-Type: a/b; x=\"c:d\"", NFKMIMEHeaders{{"Content-Type", "a/b; x=\"c:d\""}}},
      {"UTF-8 text", "X-Title: Notiz \xc3\xbc\r\n", NFKMIMEHeaders{{"X-Title", "Notiz \xc3\xbc"}}},
      {"not UTF-8", "X-Title: \xff\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NFKMIMEDocument::headersWithData(bytesOf(c.block)), c.expected);
  }
}

TEST(NFKMIMEDocumentTest, SearchFindsMatchesAcrossRegions) {
  struct Case {
    std::string name;
    DispatchData haystack;
    std::string target;
    std::vector<std::uint64_t> offsets;
    std::vector<std::int64_t> regions;
  };
  // Matches do not overlap, so "aa" in "xaaaay" is found at 1 and 3 but not 2. Region numbers give
  // the region where each match starts. Over "xxEN", "D_OF" and "_PARTyyEND_OF_PART", the second
  // match is at 8+7 = 15, in region 2.
  std::vector<Case> cases = {
      {"inside one region, not overlapping", bytesOf("xaaaay"), "aa", {1, 3}, {0, 0}},
      {"split across two regions", regions({"xxEND_O", "F_PARTyy"}), "END_OF_PART", {2}, {0}},
      {"spread over three regions", regions({"xxEN", "D_OF", "_PARTyyEND_OF_PART"}), "END_OF_PART", {2, 15}, {0, 2}},
      // A candidate that fails to continue must not hide a match starting inside it.
      {"a failed candidate hides nothing", regions({"xxaa", "ab"}), "aab", {3}, {0}},
      {"a match at the very end", regions({"abc", "de"}), "de", {3}, {1}},
      {"no match", regions({"abc", "de"}), "cdx", {}, {}},
      {"target longer than the data", bytesOf("ab"), "abc", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint64_t> offsets;
    std::vector<std::int64_t> regionNumbers;
    NFKMIMEDocument::searchData(c.haystack, reinterpret_cast<const std::uint8_t*>(c.target.data()), c.target.size(),
                                &offsets, &regionNumbers);
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(regionNumbers, c.regions);
  }
}

TEST(NFKMIMEDocumentTest, ContiguousSearchReportsWholeAndPartialMatches) {
  struct Case {
    std::string haystack;
    std::string needle;
    std::size_t matched;
    std::size_t offset;
  };
  // A full match gives the needle length and its offset. If the haystack ends in a prefix of the
  // needle, the result is the prefix length and where it starts, so "abab" gives 2 at 2, the last
  // "ab". No match gives 0 and sets the offset to 0.
  std::vector<Case> cases = {
      {"xxabcxx", "abc", 3, 2}, {"xxxab", "abc", 2, 3}, {"xxxxx", "abc", 0, 0}, {"", "abc", 0, 0}, {"abab", "abc", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.haystack);
    std::size_t offset = 99;
    auto matched = NFKMIMEDocument::findBytesWithNeedle(
        reinterpret_cast<const std::uint8_t*>(c.needle.data()), c.needle.size(),
        reinterpret_cast<const std::uint8_t*>(c.haystack.data()), c.haystack.size(), &offset);
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(offset, c.offset);
  }
}

TEST(NFKMIMEDocumentTest, PartsCompareByHeadersAndBodyBytes) {
  // Two regions against one: equality and hash depend on the bytes, not on how they are split.
  auto part = NFKMIMEDocumentPart::partWithHeaders(NFKMIMEHeaders{{"A", "1"}}, regions({"bo", "dy"}));
  auto same = NFKMIMEDocumentPart::partWithHeaders(NFKMIMEHeaders{{"A", "1"}}, bytesOf("body"));
  auto other = NFKMIMEDocumentPart::partWithHeaders(NFKMIMEHeaders{{"A", "2"}}, bytesOf("body"));
  EXPECT_EQ(*part, *same);
  EXPECT_EQ(part->hash(), same->hash());
  EXPECT_FALSE(*part == *other);
  // The header block "A: 1\r\n\r\n" (8) plus the body (4) make 12.
  EXPECT_EQ(part->length(), std::string("A: 1\r\n\r\nbody").size());
  // Only the first 2 bytes, "od", are searched for.
  EXPECT_TRUE(part->containsBytes(reinterpret_cast<const std::uint8_t*>("odx") , 2));
  // A run that spans the end of the header block and the start of the body is not found.
  EXPECT_FALSE(part->containsBytes(reinterpret_cast<const std::uint8_t*>("1\r\n\r\nb"), 6));  // straddles the two
  // The description gives the number of header keys and the body's byte count.
  EXPECT_NE(part->description().find("(headers 1 keys, body 4 bytes)"), std::string::npos);
}

}  // namespace
