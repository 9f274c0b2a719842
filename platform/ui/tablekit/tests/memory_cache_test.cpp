// The memory cache: least recently used entries go first when the count or the cost limit passes.
#include "platform/ui/tablekit/memory_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/ui/tablekit/image_cache.h"

namespace platform::ui {
namespace {

TEST(MemoryCacheTest, CountLimitEvictsTheLeastRecentlyUsed) {
  // With no cost passed and a count limit of 2, only the count decides what is evicted.
  MemoryCache<std::string, int> cache(2, 0);
  cache.setObject("a", 1);
  cache.setObject("b", 2);
  // Reading "a" makes "b" the least recently used, so "b" is the one evicted when "c" arrives.
  EXPECT_EQ(cache.objectForKey("a"), 1);  // a is now the most recent
  cache.setObject("c", 3);
  EXPECT_EQ(cache.objectForKey("b"), std::nullopt);
  EXPECT_EQ(cache.objectForKey("a"), 1);
  EXPECT_EQ(cache.objectForKey("c"), 3);
  // Lowering the limit evicts at once, down to the single most recent entry.
  cache.setCountLimit(1);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.objectForKey("c"), 3);
}

// Cost limit 100 and count limit 0; this test expects the count to grow to 2, so a zero count
// limit evicts nothing here.
TEST(MemoryCacheTest, CostLimitCountsReplacementsOnceAndRefusesWhatCanNeverFit) {
  MemoryCache<std::string, int> cache(0, 100);
  cache.setObject("a", 1, 60);
  cache.setObject("a", 2, 30);  // replaces: the cost is 30, not 90
  EXPECT_EQ(cache.totalCost(), 30u);
  cache.setObject("b", 3, 50);
  EXPECT_EQ(cache.count(), 2u);
  // "b" costs 50 and "a" costs 30, so the total is 80; adding "c" at 40 makes 120, over 100. The
  // least recently used "a" goes, leaving 50 + 40 = 90.
  cache.setObject("c", 4, 40);  // 120: a goes
  EXPECT_EQ(cache.objectForKey("a"), std::nullopt);
  EXPECT_EQ(cache.totalCost(), 90u);
  // A cost of 101 exceeds the limit on its own, so it is refused without evicting "b" or "c".
  cache.setObject("huge", 5, 101);
  EXPECT_EQ(cache.objectForKey("huge"), std::nullopt);
  EXPECT_EQ(cache.count(), 2u);  // and nothing else was pushed out for it
  cache.removeObjectForKey("b");
  EXPECT_EQ(cache.totalCost(), 40u);
  cache.removeAllObjects();
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.totalCost(), 0u);
}

// The value was moved into the cache, so the cache held the only reference; evicting key 1 frees
// it.
TEST(MemoryCacheTest, EvictedValuesAreReleased) {
  MemoryCache<int, std::shared_ptr<int>> cache(1, 0);
  auto first = std::make_shared<int>(1);
  std::weak_ptr<int> watch = first;
  cache.setObject(1, std::move(first));
  cache.setObject(2, std::make_shared<int>(2));
  EXPECT_TRUE(watch.expired());
}

// The two threads write 100 keys each (0 to 99 and 1000 to 1099), each at cost 1. With a count
// limit of 50 the cache must end with exactly 50 entries and a total cost of 50.
TEST(MemoryCacheTest, ThreadsMayShareTheCache) {
  MemoryCache<int, int> cache(50, 0);
  auto work = [&](int base) {
    for (int i = 0; i < 2000; ++i) {
      cache.setObject(base + i % 100, i, 1);
      cache.objectForKey(base + (i * 7) % 100);
    }
  };
  std::thread a(work, 0), b(work, 1000);
  a.join();
  b.join();
  EXPECT_EQ(cache.count(), 50u);
  EXPECT_EQ(cache.totalCost(), 50u);
}

// A 4×2 RGBA bitmap is 8 pixels × 4 bytes = 32 bytes. The shared cache may already hold entries,
// so the test checks the change in total cost rather than its value.
TEST(ImageCacheTest, ImagesCostTheirPixelBytes) {
  auto bitmap = platform::Image::fromPremultipliedRGBA({4, 2}, std::vector<std::uint8_t>(32, 255), 1).value();
  UiImage image(std::make_shared<const platform::Image>(bitmap));
  auto& shared = ImageCache::shared();
  std::size_t before = shared.cache().totalCost();
  shared.storeImage("tablekit-test", image);
  EXPECT_EQ(shared.cache().totalCost(), before + 32);
  ASSERT_TRUE(shared.imageForName("tablekit-test"));
  EXPECT_EQ(shared.imageForName("tablekit-test")->bitmap(), image.bitmap());
  shared.removeImageForName("tablekit-test");
  EXPECT_FALSE(shared.imageForName("tablekit-test"));
}

}  // namespace
}  // namespace platform::ui
