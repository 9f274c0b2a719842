// Array operations of the kit: mapping, tests over the elements, filtering, and ordering one array
// by comparing the elements of another.
//
// Plain functions over vectors, any thread; they touch no shared state. A closure sets `stop` to
// end the walk early where it takes one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
#include <vector>

#include "platform/base/assert.h"

// The closure's answers, in the array's order.
template <class T, class F>
auto zan_arrayByMappingObjects(const std::vector<T>& array, F&& map) {
  using Result = std::invoke_result_t<F, const T&, std::size_t, bool&>;
  std::vector<Result> out;
  out.reserve(array.size());
  bool stop = false;
  for (std::size_t i = 0; i < array.size() && !stop; ++i) out.push_back(map(array[i], i, stop));
  return out;
}

// True when at least one element passes.
template <class T, class F>
bool zan_anyObjectPassesTest(const std::vector<T>& array, F&& test) {
  bool stop = false;
  for (std::size_t i = 0; i < array.size() && !stop; ++i) {
    if (test(array[i], i, stop)) return true;
  }
  return false;
}

// True when every element passes (so true for an empty array).
template <class T, class F>
bool zan_allObjectsPassTest(const std::vector<T>& array, F&& test) {
  std::size_t passing = 0;
  bool stop = false;
  for (std::size_t i = 0; i < array.size() && !stop; ++i) {
    if (test(array[i], i, stop)) ++passing;
  }
  return passing == array.size();
}

// The elements that pass, in order.
template <class T, class F>
std::vector<T> zan_filteredArrayUsingPredicate(const std::vector<T>& array, F&& predicate) {
  std::vector<T> out;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (predicate(array[i], i)) out.push_back(array[i]);
  }
  return out;
}

// The elements of `array` in the order that sorts `keys` with `less` (a strict weak order); `array`
// must hold at least as many elements as `keys`. The sort is stable.
template <class K, class T, class Less>
std::vector<T> zan_sortArray(const std::vector<K>& keys, const std::vector<T>& array, Less&& less) {
  PLATFORM_ASSERT(array.size() >= keys.size(), "The sorted array must hold as many elements as the keys.");
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(keys[a], keys[b]); });
  std::vector<T> out;
  out.reserve(order.size());
  for (std::size_t index : order) out.push_back(array[index]);
  return out;
}
