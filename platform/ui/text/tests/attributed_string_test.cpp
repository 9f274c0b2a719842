/*
 * Tests AttributedString: how runs split and merge as attributes are added, how enumeration is cut
 * to a range and can stop early, how ranges are clamped so a surrogate pair is never split, and
 * how edits shift runs. TextRange values are {location, length} in UTF-16 units. kRed and kLink
 * are built once and shared by every test.
 */
#include "platform/ui/text/attributed_string.h"

#include <gtest/gtest.h>

#include <cstdlib>


namespace platform::ui {
namespace {

TextAttributes red() {
  TextAttributes a;
  a.foregroundColor = Color::rgba(1, 0, 0);
  return a;
}
TextAttributes link() {
  TextAttributes a;
  a.link = "https://example.com";
  return a;
}
const TextAttributes kRed = red();
const TextAttributes kLink = link();

TEST(AttributedString, RunsSplitMergeAndCoverTheText) {
  AttributedString s("Hello world");
  s.addAttributes(kRed, {0, 5});
  s.addAttributes(kLink, {3, 5});
  // kRed over [0,5) and kLink over [3,8) leave four runs: red [0,3), red plus link [3,5), link
  // [5,8) and plain [8,11).
  ASSERT_EQ(s.runs().size(), 4u);
  EXPECT_EQ(s.runs()[0].range, (TextRange{0, 3}));
  EXPECT_EQ(s.runs()[1].range, (TextRange{3, 2}));
  EXPECT_EQ(s.runs()[1].attributes, kRed.merged(kLink));
  EXPECT_EQ(s.runs()[2].attributes, kLink);
  TextRange effective;
  // Index 9 falls in the plain run [8,11), so the effective range comes back as {8, 3}.
  EXPECT_EQ(s.attributesAt(9, &effective), TextAttributes{});
  EXPECT_EQ(effective, (TextRange{8, 3}));
  // Giving the whole text the same attributes merges every run into one.
  s.setAttributes({}, {0, s.length()});
  EXPECT_EQ(s.runs().size(), 1u);
}

TEST(AttributedString, EnumerationCutsRunsToTheRangeAndStops) {
  AttributedString s("abcdef");
  s.addAttributes(kRed, {2, 2});
  std::vector<TextRange> seen;
  s.enumerateRuns({1, 4}, [&](const TextAttributes&, TextRange r, bool&) { seen.push_back(r); });
  // The range {1,4} covers [1,5), so the runs are cut to [1,2), the red [2,4) and [4,5).
  EXPECT_EQ(seen, (std::vector<TextRange>{{1, 1}, {2, 2}, {4, 1}}));
  seen.clear();
  // Setting stop in the first callback ends the enumeration after one run.
  s.enumerateRuns({0, 100}, [&](const TextAttributes&, TextRange r, bool& stop) {
    seen.push_back(r);
    stop = true;
  });
  EXPECT_EQ(seen.size(), 1u);
}

TEST(AttributedString, RangesNeverSplitASurrogatePairOrAUtf8Sequence) {
  // "a😀b": the emoji is two UTF-16 units and four UTF-8 bytes.
  AttributedString s("a\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(s.length(), 4u);
  EXPECT_EQ(s.clamped({2, 1}), (TextRange{1, 2}));  // the start moves back before the pair
  EXPECT_EQ(s.clamped({1, 1}), (TextRange{1, 0}));
  EXPECT_EQ(s.clamped({1, 2}), (TextRange{1, 2}));
  EXPECT_EQ(s.clamped({3, 100}), (TextRange{3, 1}));
  EXPECT_EQ(s.clamped({100, std::size_t(-1)}), (TextRange{4, 0}));
  // An end inside the pair moves back before it, as {1,1} showed, so {0,2} becomes {0,1}.
  EXPECT_EQ(s.substring({0, 2}).string(), "a");
  s.addAttributes(kRed, {2, 2});  // starts inside the pair: moves back before it
  EXPECT_EQ(s.attributesAt(1), kRed);
  // An insertion point inside the pair moves to index 1, so "x" lands before the emoji.
  s.replaceCharacters({2, 0}, "x");
  EXPECT_EQ(s.string(), "ax\xF0\x9F\x98\x80" "b");
}

TEST(AttributedString, EditsShiftRunsAndTakeTheReplacedAttributes) {
  AttributedString s("one two");
  s.addAttributes(kRed, {4, 3});
  // Replacing all of the red range gives the new text the red attributes.
  s.replaceCharacters({4, 3}, "three");
  EXPECT_EQ(s.string(), "one three");
  ASSERT_EQ(s.runs().size(), 2u);
  EXPECT_EQ(s.runs()[1].range, (TextRange{4, 5}));
  EXPECT_EQ(s.runs()[1].attributes, kRed);
  s.replaceCharacters({0, 0}, ">");
  // Inserting at 0 extends the first run "one " from length 4 to 5.
  EXPECT_EQ(s.runs()[0].range, (TextRange{0, 5}));
  s.replaceCharacters({s.length(), 0}, "!");  // appended text continues the last run
  // The red run was [5,10); the "!" extends it to [5,11).
  EXPECT_EQ(s.runs()[1].range, (TextRange{5, 6}));
  AttributedString tail(" end", kLink);
  s.append(tail);
  EXPECT_EQ(s.runs().back().range, (TextRange{11, 4}));
  // The substring's run is rebased to start at 0.
  EXPECT_EQ(s.substring({5, 6}).runs(), (std::vector<AttributedString::Run>{{{0, 6}, kRed}}));
}

}  // namespace
}  // namespace platform::ui
