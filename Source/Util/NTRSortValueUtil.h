// The user-defined order of nodes: one signed 64-bit sort value per node, larger first. A node is
// moved by giving it a value between its neighbours, leaving the others alone while there is
// room; only when there is none is the whole list renumbered. Every node given a value is marked
// dirty (with its update time), so that the change is sent with the next sync.
//
// A list is an array of nodes, index 0 first, in descending sort-value order (apart from the one
// node being placed). An absent sort value reads as 0.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Source/Model/NTRNode.h"

class NTRSortValueUtil {
 public:
  // less: a comes first (ascending); greater: a comes after b (descending).
  using Comparator = std::function<std::weak_ordering(const std::shared_ptr<NTRNode>&, const std::shared_ptr<NTRNode>&)>;

  NTRSortValueUtil() = delete;

  // Places list[index] between its neighbours: one gap above the next node at the top, one gap
  // below the previous node at the bottom, the midpoint (rounded down) in between. Renumbers the
  // list when there is no room; returns whether it did. Lists of fewer than two nodes and indexes
  // past the end change nothing.
  template <class T>
  static bool updateSortValueForNodeAtIndex(std::size_t index, const std::vector<std::shared_ptr<T>>& list) {
    return updateSortValueForNodeAtIndex(index, nodes(list));
  }
  static bool updateSortValueForNodeAtIndex(std::size_t index, const std::vector<std::shared_ptr<NTRNode>>& list);

  // Gives the first `count` nodes values above the rest, one gap apart, keeping their order
  // (with `count` equal to the list's size: the last node 0, each above it one gap more).
  // Renumbers the list when the top would pass the maximum; returns whether it did.
  template <class T>
  static bool updateSortValueForTopNNodesInRange(std::int64_t count, const std::vector<std::shared_ptr<T>>& list) {
    return updateSortValueForTopNNodesInRange(count, nodes(list));
  }
  static bool updateSortValueForTopNNodesInRange(std::int64_t count, const std::vector<std::shared_ptr<NTRNode>>& list);

  // The index of the first node that the item does not sort after; the size when it sorts after
  // every node.
  template <class T>
  static std::size_t insertionIndexForItem(const std::shared_ptr<NTRNode>& item, const std::vector<std::shared_ptr<T>>& list) {
    return insertionIndexForItem(item, nodes(list));
  }
  static std::size_t insertionIndexForItem(const std::shared_ptr<NTRNode>& item,
                                           const std::vector<std::shared_ptr<NTRNode>>& list);

  // Larger sort value first; nodes without one (or absent nodes) last.
  static const Comparator& sortValueComparator();

 private:
  template <class T>
  static std::vector<std::shared_ptr<NTRNode>> nodes(const std::vector<std::shared_ptr<T>>& list) {
    return std::vector<std::shared_ptr<NTRNode>>(list.begin(), list.end());
  }
};
