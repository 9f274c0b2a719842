/*
 * Tests DispatchData, a byte buffer built from regions. Moved-in Bytes become a region without a
 * copy. concat and subrange make new buffers whose regions point into the sources' bytes, and
 * applyRegions, regionContaining and flattened read them back. The helpers regions, text and
 * firstByte turn a buffer into its visited regions, its whole text and the address of its first
 * region, so sharing is checked by comparing pointers.
 */
#include "platform/base/dispatch_data.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// One visited region: its offset within the buffer, the address of its bytes, and a copy of those
// bytes as text.
struct RegionSeen {
  std::size_t offset;
  const std::uint8_t* bytes;
  std::string text;
};

std::vector<RegionSeen> regions(const DispatchData& data) {
  std::vector<RegionSeen> seen;
  // The visitor returns true to go on through every region. Returning false stops the walk, as
  // ApplyRegionsStopsWhenTheVisitorSaysSo shows.
  data.applyRegions([&](std::size_t offset, const std::uint8_t* bytes, std::size_t size) {
    seen.push_back({offset, bytes, std::string(reinterpret_cast<const char*>(bytes), size)});
    return true;
  });
  return seen;
}

std::string text(const DispatchData& data) { return stringFromBytes(data.flattened()); }

// at(0) throws when the buffer has no region, and gtest reports that as a failure instead of
// reading past the vector.
const std::uint8_t* firstByte(const DispatchData& data) { return regions(data).at(0).bytes; }

TEST(DispatchDataTest, MovedInBytesAreNotCopied) {
  Bytes bytes = bytesFromString("hello");
  const std::uint8_t* original = bytes.data();
  DispatchData data(std::move(bytes));
  EXPECT_EQ(data.size(), 5u);
  EXPECT_EQ(data.regionCount(), 1u);
  // The same address shows that the moved vector's storage itself became the region.
  EXPECT_EQ(firstByte(data), original);
  EXPECT_EQ(text(data), "hello");

  std::string source = "copied";
  // Built from a string, the buffer holds its own copy, so changing source afterwards does not
  // show in it.
  DispatchData copy(source);
  source[0] = 'X';
  EXPECT_EQ(text(copy), "copied");
}

TEST(DispatchDataTest, ConcatenationSharesTheRegionsOfBothParts) {
  DispatchData hello("hello");
  DispatchData world(" world");
  DispatchData both = DispatchData::concat(hello, world);
  EXPECT_EQ(both.size(), 11u);
  EXPECT_EQ(text(both), "hello world");
  auto seen = regions(both);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].offset, 0u);
  EXPECT_EQ(seen[0].bytes, firstByte(hello));
  // The second region starts at 5, the length of "hello".
  EXPECT_EQ(seen[1].offset, 5u);
  EXPECT_EQ(seen[1].bytes, firstByte(world));

  // Nested concatenation keeps the regions flat and in order.
  DispatchData three = DispatchData::concat(both, DispatchData::concat(DispatchData("!"), DispatchData("?")));
  EXPECT_EQ(text(three), "hello world!?");
  EXPECT_EQ(three.regionCount(), 4u);
  // The offsets are 0 for "hello", 5 for " world", 11 for "!" and 12 for "?".
  EXPECT_EQ(regions(three)[3].offset, 12u);
}

TEST(DispatchDataTest, EmptyBuffersVanishInConcatenation) {
  DispatchData empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.regionCount(), 0u);
  EXPECT_TRUE(empty.flattened().empty());
  EXPECT_TRUE(empty.applyRegions([](std::size_t, const std::uint8_t*, std::size_t) {
    ADD_FAILURE() << "the empty buffer has no regions";
    return true;
  }));
  DispatchData abc("abc");
  EXPECT_EQ(DispatchData::concat(empty, abc).regionCount(), 1u);
  // An empty part adds no region on either side of concat.
  EXPECT_EQ(DispatchData::concat(abc, DispatchData(Bytes{})).regionCount(), 1u);
  EXPECT_EQ(DispatchData(nullptr, 0).size(), 0u);
}

TEST(DispatchDataTest, SubrangesShareBytesAcrossRegions) {
  DispatchData hello("hello");
  DispatchData world(" world");
  DispatchData both = DispatchData::concat(hello, world);

  // subrange(3, 5) of "hello world" begins inside the first region. It keeps "lo" from hello,
  // starting at hello's byte 3, and " wo" from world, each pointing into its source.
  DispatchData middle = both.subrange(3, 5);
  EXPECT_EQ(text(middle), "lo wo");
  auto seen = regions(middle);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].bytes, firstByte(hello) + 3);
  EXPECT_EQ(seen[0].text, "lo");
  // Offsets are counted from the subrange's start, so the second piece sits at 2, the length of
  // "lo".
  EXPECT_EQ(seen[1].offset, 2u);
  EXPECT_EQ(seen[1].bytes, firstByte(world));
  EXPECT_EQ(seen[1].text, " wo");

  EXPECT_EQ(text(both.subrange(6, 5)), "world");
  EXPECT_EQ(both.subrange(6, 5).regionCount(), 1u);
  EXPECT_EQ(text(middle.subrange(1, 3)), "o w");  // a sub-range of a sub-range
}

TEST(DispatchDataTest, SubrangeBoundsAreClamped) {
  DispatchData data = DispatchData::concat(DispatchData("abc"), DispatchData("def"));
  // A start of 4 with length 100 keeps the two bytes left, "ef". A start at or past the size, 6 or
  // SIZE_MAX, gives an empty buffer, and SIZE_MAX lengths still work.
  EXPECT_EQ(text(data.subrange(4, 100)), "ef");
  EXPECT_EQ(text(data.subrange(0, SIZE_MAX)), "abcdef");
  EXPECT_TRUE(data.subrange(6, 1).empty());
  EXPECT_TRUE(data.subrange(SIZE_MAX, SIZE_MAX).empty());
  EXPECT_TRUE(data.subrange(2, 0).empty());
}

TEST(DispatchDataTest, ApplyRegionsStopsWhenTheVisitorSaysSo) {
  DispatchData data =
      DispatchData::concat(DispatchData::concat(DispatchData("a"), DispatchData("bc")), DispatchData("def"));
  std::vector<std::size_t> offsets;
  // The visitor returns true only while it has seen fewer than two regions. It stops after the
  // second of three, and applyRegions then reports false.
  bool completed = data.applyRegions([&](std::size_t offset, const std::uint8_t*, std::size_t) {
    offsets.push_back(offset);
    return offsets.size() < 2;
  });
  EXPECT_FALSE(completed);
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1}));
}

TEST(DispatchDataTest, FindsTheRegionHoldingAnOffset) {
  DispatchData first("hello");
  DispatchData second("world");
  DispatchData data = DispatchData::concat(first, second);
  // Both the first and the last byte of the first region, 0 and 4, find it. The region comes back
  // as its own DispatchData with the offset where it starts.
  for (std::size_t location : {0u, 4u}) {
    auto region = data.regionContaining(location);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->offset, 0u);
    EXPECT_EQ(text(region->data), "hello");
  }
  auto region = data.regionContaining(7);
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->offset, 5u);
  EXPECT_EQ(firstByte(region->data), firstByte(second));
  // 10 is the size, one past the last byte, so no region holds it.
  EXPECT_FALSE(data.regionContaining(10).has_value());
  EXPECT_FALSE(DispatchData().regionContaining(0).has_value());

  // The region returned is cut to the part inside the subrange, "wo" rather than the whole
  // "world".
  auto partial = data.subrange(3, 4).regionContaining(3);  // "lo" + "wo": offset 3 is in "wo"
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ(partial->offset, 2u);
  EXPECT_EQ(text(partial->data), "wo");
}

// whole and its Bytes go out of scope at the end of the block, so piece alone must keep the shared
// storage alive. Four threads then copy and flatten it at once. The 110 bytes are 100..199 from
// subrange(100, 100) followed by 0..9, so result[100] is 0.
TEST(DispatchDataTest, PiecesOutliveTheirSourcesAndAreReadableFromManyThreads) {
  DispatchData piece;
  {
    Bytes bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    DispatchData whole(std::move(bytes));
    piece = DispatchData::concat(whole.subrange(100, 100), whole.subrange(0, 10));
  }
  std::vector<std::thread> readers;
  std::vector<Bytes> results(4);
  for (std::size_t t = 0; t < results.size(); ++t)
    readers.emplace_back([&, t] { results[t] = DispatchData(piece).flattened(); });
  for (auto& reader : readers) reader.join();
  for (const Bytes& result : results) {
    ASSERT_EQ(result.size(), 110u);
    EXPECT_EQ(result[0], 100);
    EXPECT_EQ(result[99], 199);
    EXPECT_EQ(result[100], 0);
  }
}

}  // namespace
}  // namespace platform
