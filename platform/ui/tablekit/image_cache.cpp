// The shared image cache.
#include "platform/ui/tablekit/image_cache.h"

namespace platform::ui {

ImageCache::ImageCache() : cache_(500, 32u << 20) {}

ImageCache& ImageCache::shared() {
  static ImageCache* cache = new ImageCache();  // lives for the process
  return *cache;
}

void ImageCache::storeImage(const std::string& name, const UiImage& image) {
  auto pixels = image.bitmap()->pixelSize();
  cache_.setObject(name, image, static_cast<std::size_t>(pixels.width) * pixels.height * 4);
}

}  // namespace platform::ui
