/*
 * Tests the sort-value placements on top-level nodes from a real store with a fixed clock. Each
 * case builds fresh nodes at version 1, runs one placement and compares the values, the renumber
 * flag and, for single placements, the local client versions, where each dirty mark adds one.
 * Further tests check that neighbours stay clean, how many midpoints one gap holds, top-n
 * placement and the comparator.
 */
#include "Source/Util/NTRSortValueUtil.h"

#include <gtest/gtest.h>

#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Model/tests/NTRTestSupport.h"

namespace {

using Values = std::vector<std::optional<std::int64_t>>;

class NTRSortValueUtilTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    store_ = makeStore();
    // The dirty mark stamps its update time from this clock: 1000 seconds after 1970.
    fixClock(1000);
  }
  // Nodes with these sort values, clean, at version 1.
  std::vector<std::shared_ptr<NTRTopLevelNode>> list(const Values& values) {
    std::vector<std::shared_ptr<NTRTopLevelNode>> out;
    for (const auto& value : values) {
      auto node = store_->parentContext()->insertNewObject<NTRTopLevelNode>("TopLevelNode");
      node->setSortValue(value);
      // Version 1 is the base, so each dirty mark shows up as one more.
      node->setLocalClientVersion(1);
      out.push_back(node);
    }
    return out;
  }
  static Values values(const std::vector<std::shared_ptr<NTRTopLevelNode>>& nodes) {
    Values out;
    for (const auto& n : nodes) out.push_back(n->sortValue());
    return out;
  }
  static std::vector<std::int64_t> versions(const std::vector<std::shared_ptr<NTRTopLevelNode>>& nodes) {
    std::vector<std::int64_t> out;
    for (const auto& n : nodes) out.push_back(*n->localClientVersion());
    return out;
  }

  std::shared_ptr<NTRStoreManager> store_;
};

constexpr std::int64_t kGap = kNodeSortValueGap;

TEST_F(NTRSortValueUtilTest, PlacingOneNode) {
  struct Case {
    const char* what;
    std::size_t index;
    Values before;
    Values after;
    bool renumbered;
    std::vector<std::int64_t> versions;
  };
  // "top" puts the node at 5000000 + kGap = 6048576, so the gap here is 1048576. In renumbered
  // rows every node reaches version 2 and the placed one 3, since it is marked both before and
  // during renumber. In "middle at the extremes" the sum rounds to 2^64 as a double, and the half,
  // 2^63, is clamped to INT64_MAX; that differs from the next value, so the node is placed. Absent
  // neighbours both read 0 and leave no room.
  const Case cases[] = {
      {"one node", 0, {7}, {7}, false, {1}},
      {"index past the end", 2, {7, 3}, {7, 3}, false, {1, 1}},
      {"top", 0, {0, 5000000, 1}, {6048576, 5000000, 1}, false, {2, 1, 1}},
      {"top without a value below", 0, {0, std::nullopt}, {kGap, std::nullopt}, false, {2, 1}},
      {"top at the maximum minus a gap", 0, {0, kNodeSortValueMax - kGap, 1}, {2 * kGap, kGap, 0}, true, {3, 2, 2}},
      {"top above the maximum", 0, {0, INT64_MAX, 1}, {2 * kGap, kGap, 0}, true, {3, 2, 2}},
      {"bottom", 2, {9, 5000000, 0}, {9, 5000000, 5000000 - kGap}, false, {1, 1, 2}},
      {"bottom at the minimum plus a gap", 2, {9, kNodeSortValueMin + kGap, 0}, {2 * kGap, kGap, 0}, true, {2, 2, 3}},
      {"bottom below the minimum", 1, {INT64_MIN, 0}, {kGap, 0}, true, {2, 3}},
      {"middle", 1, {13, 0, 10}, {13, 11, 10}, false, {1, 2, 1}},
      {"middle, no room", 1, {11, 0, 10}, {2 * kGap, kGap, 0}, true, {2, 3, 2}},
      {"middle, equal neighbours", 1, {10, 0, 10}, {2 * kGap, kGap, 0}, true, {2, 3, 2}},
      {"middle, negatives round down", 1, {-3, 0, -6}, {-3, -5, -6}, false, {1, 2, 1}},
      // Far beyond the bounds the midpoint is computed in double precision, without overflow.
      {"middle at the extremes", 1, {INT64_MAX, 0, INT64_MAX - 2}, {INT64_MAX, INT64_MAX, INT64_MAX - 2}, false, {1, 2, 1}},
      {"middle of absent values", 1, {std::nullopt, 5, std::nullopt}, {2 * kGap, kGap, 0}, true, {2, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto nodes = list(c.before);
    // The template overload turns the NTRTopLevelNode list into an NTRNode list before the
    // placement.
    EXPECT_EQ(NTRSortValueUtil::updateSortValueForNodeAtIndex(c.index, nodes), c.renumbered);
    EXPECT_EQ(values(nodes), c.after);
    EXPECT_EQ(versions(nodes), c.versions);
  }
}

TEST_F(NTRSortValueUtilTest, PlacedNodesAreMarkedDirtyWithTheirTime) {
  auto nodes = list({0, 100});
  NTRSortValueUtil::updateSortValueForNodeAtIndex(0, nodes);
  EXPECT_EQ(nodes[0]->isDirty(), true);
  EXPECT_EQ(nodes[0]->timeUpdated(), platform::Date::fromSecondsSince1970(1000));
  // Only the placed node is marked; its neighbour is read, not written.
  EXPECT_FALSE(nodes[1]->isDirty());
}

TEST_F(NTRSortValueUtilTest, TwentyMidpointsFitInOneGap) {
  // Each midpoint halves the distance to the lower neighbour: 2^20 falls to 1 after 20 placements,
  // and the next call finds no room and renumbers.
  auto nodes = list({kGap, 0, 0});
  int placements = 0;
  while (!NTRSortValueUtil::updateSortValueForNodeAtIndex(1, nodes)) {
    ++placements;
    // The placed node becomes the lower neighbour of the next one, moved in just above it.
    nodes[2]->setSortValue(nodes[1]->sortValue());
  }
  EXPECT_EQ(placements, 20);
}

TEST_F(NTRSortValueUtilTest, PlacingTheTopNodes) {
  struct Case {
    const char* what;
    std::int64_t count;
    Values before;
    Values after;
    bool renumbered;
  };
  // "two of five" stacks from 100: 100 + 1048576 = 1048676, then 2097252. With count 0 the base is
  // the first value, so "none, at the maximum" renumbers; in "just below it" two gaps reach the
  // maximum minus 1, one short of the limit.
  const Case cases[] = {
      {"one node", 1, {7}, {7}, false},
      {"two of five", 2, {0, 0, 100, 50, 10}, {2097252, 1048676, 100, 50, 10}, false},
      {"all of three", 3, {0, 0, 0}, {2 * kGap, kGap, 0}, false},
      {"more than there are", 9, {5, 4}, {kGap, 0}, false},
      {"none", 0, {9, 4}, {9, 4}, false},
      {"none, at the maximum", 0, {kNodeSortValueMax, 4}, {kGap, 0}, true},
      {"would pass the maximum", 2, {0, 0, kNodeSortValueMax - 2 * kGap}, {2 * kGap, kGap, 0}, true},
      {"just below it", 2, {0, 0, kNodeSortValueMax - 2 * kGap - 1}, {kNodeSortValueMax - 1, kNodeSortValueMax - kGap - 1, kNodeSortValueMax - 2 * kGap - 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto nodes = list(c.before);
    EXPECT_EQ(NTRSortValueUtil::updateSortValueForTopNNodesInRange(c.count, nodes), c.renumbered);
    EXPECT_EQ(values(nodes), c.after);
  }
}

TEST_F(NTRSortValueUtilTest, InsertionIndexAndComparator) {
  auto nodes = list({9, 7, 5, std::nullopt});
  auto probe = list({7, 6, 1, std::nullopt});
  // 7 meets the equal 7 first and goes before it, at 1; 1 goes before the absent value, at 3; an
  // absent probe sorts after every node, the absent one included, at 4.
  EXPECT_EQ(NTRSortValueUtil::insertionIndexForItem(probe[0], nodes), 1u);
  EXPECT_EQ(NTRSortValueUtil::insertionIndexForItem(probe[1], nodes), 2u);
  EXPECT_EQ(NTRSortValueUtil::insertionIndexForItem(probe[2], nodes), 3u);
  EXPECT_EQ(NTRSortValueUtil::insertionIndexForItem(probe[3], nodes), 4u);

  const auto& comparator = NTRSortValueUtil::sortValueComparator();
  auto five = list({5})[0], seven = list({7})[0], one = list({1})[0], none = list({std::nullopt})[0];
  EXPECT_TRUE(comparator(five, seven) > 0);  // descending: five after seven
  EXPECT_TRUE(comparator(seven, five) < 0);
  EXPECT_TRUE(comparator(five, list({5})[0]) == 0);
  EXPECT_TRUE(comparator(none, one) > 0);
  EXPECT_TRUE(comparator(one, none) < 0);
  // A null node sorts like a node without a value.
  EXPECT_TRUE(comparator(nullptr, one) > 0);
  EXPECT_TRUE(comparator(one, nullptr) < 0);
}

}  // namespace
