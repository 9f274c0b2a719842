#include "platform/base/spare.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

TEST(SpareTest, KeepsOneAndHandsItBackWithItsStorage) {
  Spare<std::vector<int>> spare;
  EXPECT_TRUE(spare.empty());
  EXPECT_FALSE(spare.take());

  std::vector<int> spent;
  spent.reserve(64);
  const int* storage = spent.data();
  EXPECT_TRUE(spare.keep(std::move(spent)));
  EXPECT_FALSE(spare.keep(std::vector<int>(8)));  // one is enough: the second goes

  auto taken = spare.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->data(), storage);  // the same allocation, not a copy
  EXPECT_TRUE(spare.empty());
}

TEST(SpareTest, MapNodeIsReusedForTheNextKey) {
  std::unordered_map<int, std::unique_ptr<int>> map;
  map.emplace(1, std::make_unique<int>(10));
  Spare<decltype(map)::node_type> spare;
  int* value = map.at(1).get();
  spare.keep(map.extract(1));

  auto node = spare.take();
  ASSERT_TRUE(node);
  node->key() = 2;
  map.insert(std::move(*node));
  EXPECT_EQ(map.at(2).get(), value);
}

}  // namespace
}  // namespace platform
