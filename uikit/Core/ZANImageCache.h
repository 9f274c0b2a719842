// The process-wide in-memory cache of images by name. Bounded: past its limit the entry stored
// longest ago is dropped, so generated images cannot grow without end.
//
// Any thread (guarded by its own lock).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/image/ui_image.h"

class ZANImageCache {
 public:
  static constexpr std::size_t kDefaultLimit = 128;

  static ZANImageCache& shared();
  explicit ZANImageCache(std::size_t limit = kDefaultLimit) : limit_(limit == 0 ? 1 : limit) {}

  std::optional<platform::ui::UiImage> imageNamed(std::string_view name) const;
  void storeImage(const platform::ui::UiImage& image, std::string name);
  std::size_t count() const;
  void removeAll();

 private:
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::map<std::string, platform::ui::UiImage, std::less<>> images_;
  std::deque<std::string> order_;  // oldest first
};
