// A bounded cache of images by name.
#include "uikit/Core/ZANImageCache.h"

// Made on the first call, with the default limit of 128 entries.
ZANImageCache& ZANImageCache::shared() {
  static ZANImageCache cache;
  return cache;
}

std::optional<platform::ui::UiImage> ZANImageCache::imageNamed(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = images_.find(name);
  if (it == images_.end()) return std::nullopt;
  return it->second;
}

void ZANImageCache::storeImage(const platform::ui::UiImage& image, std::string name) {
  std::lock_guard lock(mutex_);
  // Replacing an existing name keeps that name's place in the order, so an overwrite does not make
  // it newer; only a new name is queued. Past the limit, the oldest names are dropped first.
  auto [it, inserted] = images_.insert_or_assign(name, image);
  if (inserted) order_.push_back(std::move(name));
  while (order_.size() > limit_) {
    images_.erase(order_.front());
    order_.pop_front();
  }
}

std::size_t ZANImageCache::count() const {
  std::lock_guard lock(mutex_);
  return images_.size();
}

void ZANImageCache::removeAll() {
  std::lock_guard lock(mutex_);
  images_.clear();
  order_.clear();
}
