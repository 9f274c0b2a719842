/*
 * The placements read neighbours through valueOf, where an absent value counts as 0, and write
 * through place, which sets the value and marks the node dirty. When a placement finds no room it
 * falls back to renumber, which rewrites every node from the bottom up: three nodes get 2*gap, gap
 * and 0.
 */
#include "Source/Util/NTRSortValueUtil.h"

#include <cmath>

#include "platform/base/assert.h"
#include "Source/Model/NTRModelConstants.h"

namespace {

std::int64_t valueOf(const std::shared_ptr<NTRNode>& node) { return node->sortValue().value_or(0); }

void place(const std::shared_ptr<NTRNode>& node, std::int64_t value) {
  node->setSortValue(value);
  node->markDirty(true);
}

// The last node gets 0, each node above it one gap more.
void renumber(const std::vector<std::shared_ptr<NTRNode>>& list) {
  // Needs at least one node; both callers return before reaching this for lists of fewer than two.
  const std::size_t last = list.size() - 1;
  for (std::size_t i = list.size(); i-- > 0;)
    place(list[i], static_cast<std::int64_t>(last - i) * kNodeSortValueGap);
}

}  // namespace

bool NTRSortValueUtil::updateSortValueForNodeAtIndex(std::size_t index, const std::vector<std::shared_ptr<NTRNode>>& list) {
  if (list.size() < 2 || index >= list.size()) return false;
  const auto& node = list[index];
  if (index == 0) {
    const std::int64_t next = valueOf(list[1]);
    if (next >= kNodeSortValueMax - kNodeSortValueGap) {
      // The placed node is marked here and again inside renumber, so it ends one version ahead of
      // the others.
      node->markDirty(true);
      renumber(list);
      return true;
    }
    place(node, next + kNodeSortValueGap);
    return false;
  }
  if (index == list.size() - 1) {
    const std::int64_t prev = valueOf(list[index - 1]);
    if (prev <= kNodeSortValueMin + kNodeSortValueGap) {
      node->markDirty(true);
      renumber(list);
      return true;
    }
    place(node, prev - kNodeSortValueGap);
    return false;
  }
  const std::int64_t prev = valueOf(list[index - 1]);
  const std::int64_t next = valueOf(list[index + 1]);
  // The sum in 128 bits: values from the server may be anywhere in the 64-bit range.
  const double sum = static_cast<double>(static_cast<__int128>(prev) + static_cast<__int128>(next));
  // floor rounds toward negative infinity: neighbours -3 and -6 sum to -9, half is -4.5, and the
  // node is placed at -5.
  const double half = std::floor(sum * 0.5);
  // A midpoint of two 64-bit values is itself one; the double may round to 2^63 at the very top.
  const std::int64_t midpoint = half >= 9223372036854775807.0 ? INT64_MAX : static_cast<std::int64_t>(half);
  // The midpoint equals the next value once the neighbours are equal or one apart: 11 and 10 give
  // 10, which leaves no room.
  if (midpoint != next) {
    place(node, midpoint);
    return false;
  }
  node->markDirty(true);
  renumber(list);
  return true;
}

bool NTRSortValueUtil::updateSortValueForTopNNodesInRange(std::int64_t count,
                                                          const std::vector<std::shared_ptr<NTRNode>>& list) {
  PLATFORM_ASSERT(count >= 0, "The number of nodes to place on top cannot be negative.");
  if (list.size() < 2) return false;
  const bool placesSome = static_cast<std::uint64_t>(count) < list.size();
  const std::size_t n = placesSome ? static_cast<std::size_t>(count) : list.size();
  // Kept in 128 bits so that adding n gaps cannot overflow; with every node placed it starts one
  // gap under 0, so the last node gets 0.
  __int128 base = placesSome ? valueOf(list[n]) : -kNodeSortValueGap;
  if (base >= static_cast<__int128>(kNodeSortValueMax) - static_cast<__int128>(kNodeSortValueGap) * n) {
    renumber(list);
    return true;
  }
  for (std::size_t i = n; i-- > 0;) {
    base += kNodeSortValueGap;
    place(list[i], static_cast<std::int64_t>(base));
  }
  return false;
}

std::size_t NTRSortValueUtil::insertionIndexForItem(const std::shared_ptr<NTRNode>& item,
                                                    const std::vector<std::shared_ptr<NTRNode>>& list) {
  const auto& comparator = sortValueComparator();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (comparator(item, list[i]) <= 0) return i;
  return list.size();
}

const NTRSortValueUtil::Comparator& NTRSortValueUtil::sortValueComparator() {
  // Never destroyed: sorts run on worker threads, also while the program exits.
  static const auto& comparator = *new Comparator([](const std::shared_ptr<NTRNode>& a,
                                                     const std::shared_ptr<NTRNode>& b) -> std::weak_ordering {
    // a's absence is checked first, so two absent nodes compare as greater.
    if (!a || !a->sortValue()) return std::weak_ordering::greater;
    if (!b || !b->sortValue()) return std::weak_ordering::less;
    // b before a reverses the order: larger values compare as less and so come first.
    return *b->sortValue() <=> *a->sortValue();
  });
  return comparator;
}
