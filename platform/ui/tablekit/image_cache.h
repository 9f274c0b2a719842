// The process's in-memory cache of images by name, for images made by code (generated
// backgrounds, tinted icons) that are costly to make again. Its cost is the images' pixel bytes.
//
// Thread-safe, as MemoryCache.
#pragma once

#include <string>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/tablekit/memory_cache.h"

namespace platform::ui {

class ImageCache {
 public:
  // The shared cache: at most 500 images and 32 MiB of pixels by default.
  static ImageCache& shared();

  std::optional<UiImage> imageForName(const std::string& name) { return cache_.objectForKey(name); }
  void storeImage(const std::string& name, const UiImage& image);
  void removeImageForName(const std::string& name) { cache_.removeObjectForKey(name); }
  void removeAllImages() { cache_.removeAllObjects(); }
  MemoryCache<std::string, UiImage>& cache() { return cache_; }

 private:
  ImageCache();
  MemoryCache<std::string, UiImage> cache_;
};

}  // namespace platform::ui
