// The placeholder picture of accounts without a cached profile picture.
#include <mutex>

#include "SSOAuth/SSOProfileSource.h"
#include "SSOAuth/SSOResources.h"

SSOImage SSOProfileSource::defaultSizePlaceholderProfileImage() {
  static std::mutex mutex;
  // Never destroyed: profile pictures are made on any thread, also while the program exits.
  static auto& placeholder = *new SSOImage;
  std::lock_guard lock(mutex);
  if (placeholder) return placeholder;
  auto avatar = SSOResources::resources()->defaultAvatar();
  if (!avatar) return nullptr;
  placeholder = defaultSizeProfileImageForImage(avatar->bitmap());
  return placeholder;
}
