// Reading a profile's fields, the picture URL rules and the derived picture variants.
#include <cmath>

#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOProfileSource.h"
#include "platform/base/device.h"

namespace {

// Gives the named member of the profile's top-level fields only when it is a JSON array. A null
// profile, missing fields, an absent key or a value of another type all give null, so callers need
// only one check.
const platform::json::Array* arrayMember(const SSOProfilePtr& profile, std::string_view key) {
  if (!profile || !profile->fields) return nullptr;
  const platform::json::Value* value = profile->fields->find(key);
  return value && value->array() ? value->array().get() : nullptr;
}

// Gives null for a null object or for a member that is not an object. This lets calls chain
// through a missing "metadata" with no checks in between.
const platform::json::Object* objectMember(const platform::json::Object* object, std::string_view key) {
  if (!object) return nullptr;
  const platform::json::Value* value = object->find(key);
  return value && value->object() ? value->object().get() : nullptr;
}

// Copies the string out. A missing key or a value that is not a string gives nullopt, not an empty
// string.
std::optional<std::string> textMember(const platform::json::Object* object, std::string_view key) {
  if (!object) return std::nullopt;
  const platform::json::Value* value = object->find(key);
  return value && value->string() ? std::optional<std::string>(*value->string()) : std::nullopt;
}

// Only a boolean true counts. A null object, a missing key or a value that is not a boolean all
// read as false.
bool isTrue(const platform::json::Object* object, std::string_view key) {
  const platform::json::Value* value = object ? object->find(key) : nullptr;
  return value && value->boolValue().value_or(false);
}

// Point size of both sides of the default-size picture; see defaultSizeProfileImageForImage.
constexpr double kDefaultAvatarPoints = 40;

// Returns the variant stored for image, or builds one with make and stores it. The key is the
// source image's address. The weak_ptr kept beside the variant tells whether that source image is
// still alive.
SSOImage memoised(std::mutex& mutex,
                  std::map<const platform::Image*, std::pair<std::weak_ptr<const platform::Image>, SSOImage>>& memo,
                  const SSOImage& image, const std::function<SSOImage()>& make) {
  {
    std::lock_guard lock(mutex);
    // Entries whose source image has been freed are purged on every call. This way a new image
    // that reuses a freed address never receives the old image's variant, and dead images do not
    // pile up in the map.
    std::erase_if(memo, [](const auto& entry) { return entry.second.first.expired(); });
    if (auto it = memo.find(image.get()); it != memo.end()) return it->second.second;
  }
  // make runs outside the lock, so two threads that miss at the same moment may both build a
  // variant. The later store wins, and each caller gets back the variant it built.
  SSOImage made = make();
  // A failed build is not stored, so the next call for the same image tries again.
  if (!made) return nullptr;
  std::lock_guard lock(mutex);
  memo[image.get()] = {image, made};
  return made;
}

}  // namespace

// ---- Fields

const platform::json::Object* SSOProfileSource::primarySSODictionaryForKey(const std::string& key,
                                                                          const SSOProfilePtr& profile) {
  // A missing or empty array gives null. Otherwise the first entry whose metadata.primary is true
  // wins.
  const platform::json::Array* entries = arrayMember(profile, key);
  if (!entries || entries->empty()) return nullptr;
  for (const auto& entry : *entries) {
    if (isTrue(objectMember(entry.object().get(), "metadata"), "primary")) return entry.object().get();
  }
  // Entries that are not objects never match, because their metadata reads as null. With no
  // primary entry the first entry is used; if that entry is not an object, the result is null.
  return entries->front().object().get();
}

const platform::json::Object* SSOProfileSource::profileSSODictionaryForProfile(const SSOProfilePtr& profile) {
  // Names are picked by metadata.container, not by primary. The first entry whose container is
  // "profile" wins, else the first entry. A missing container compares as nullopt and so never
  // equals "profile".
  const platform::json::Array* names = arrayMember(profile, "names");
  if (!names || names->empty()) return nullptr;
  for (const auto& entry : *names) {
    if (textMember(objectMember(entry.object().get(), "metadata"), "container") == "profile") return entry.object().get();
  }
  return names->front().object().get();
}

std::optional<std::string> SSOProfileSource::primaryDisplayNameForProfile(const SSOProfilePtr& profile) {
  // The display, given and family name readers all go through the same chosen entry, so the three
  // names always come from one name record.
  return textMember(profileSSODictionaryForProfile(profile), "displayName");
}

std::optional<std::string> SSOProfileSource::primaryGivenNameForProfile(const SSOProfilePtr& profile) {
  return textMember(profileSSODictionaryForProfile(profile), "givenName");
}

std::optional<std::string> SSOProfileSource::primaryFamilyNameForProfile(const SSOProfilePtr& profile) {
  return textMember(profileSSODictionaryForProfile(profile), "familyName");
}

std::optional<std::string> SSOProfileSource::primaryEmailForProfile(const SSOProfilePtr& profile) {
  // Reads "value" from the primary email entry, the same way the picture reader takes "url" from
  // the primary images entry.
  return textMember(primarySSODictionaryForKey("emails", profile), "value");
}

std::optional<std::string> SSOProfileSource::primaryProfileImageURLStringForProfile(const SSOProfilePtr& profile) {
  return textMember(primarySSODictionaryForKey("images", profile), "url");
}

std::optional<std::string> SSOProfileSource::coverImageURLStringForProfile(const SSOProfilePtr& profile) {
  const platform::json::Array* covers = arrayMember(profile, "coverPhotos");
  if (!covers || covers->empty()) return std::nullopt;
  const platform::json::Object* first = covers->front().object().get();
  auto url = textMember(first, "url");
  // Only a cover marked isDefault has its size segment rewritten for the screen. A cover without
  // that flag is returned unchanged, and so is a missing url (as nullopt).
  if (url && isTrue(first, "isDefault")) return resizedCoverPhotoURLStringForDefaultURLString(*url);
  return url;
}

std::optional<std::string> SSOProfileSource::hostedDomainForProfile(const SSOProfilePtr& profile) {
  if (!profile || !profile->fields) return std::nullopt;
  // extendedData.hd is read as an array. Only its first element is used, and only when that
  // element is a string.
  const platform::json::Object* extended = objectMember(profile->fields.get(), "extendedData");
  const platform::json::Value* hd = extended ? extended->find("hd") : nullptr;
  if (!hd || !hd->array() || hd->array()->empty()) return std::nullopt;
  const std::string* first = hd->array()->front().string();
  return first ? std::optional<std::string>(*first) : std::nullopt;
}

std::optional<std::vector<std::string>> SSOProfileSource::ownerUserTypesForProfile(const SSOProfilePtr& profile) {
  if (!profile || !profile->fields) return std::nullopt;
  const platform::json::Object* metadata = objectMember(profile->fields.get(), "metadata");
  const platform::json::Value* types = metadata ? metadata->find("ownerUserTypes") : nullptr;
  // A missing or non-array value gives nullopt. An array with no strings gives an empty vector, so
  // callers can tell "absent" from "none".
  if (!types || !types->array()) return std::nullopt;
  std::vector<std::string> result;
  for (const auto& type : *types->array()) {
    if (type.string()) result.push_back(*type.string());
  }
  return result;
}

// ---- URLs

std::string SSOProfileSource::resizedCoverPhotoURLStringForDefaultURLString(const std::string& url) {
  // Worked example: on a scale-2 screen the width is 640 and the height is 640 × 9 × 0.0625 = 360,
  // so "/w1600-h900/" becomes "/w640-h360/". Both casts truncate any fraction.
  const unsigned width = static_cast<unsigned>(platform::mainScreen().scale * 320.0);
  const unsigned height = static_cast<unsigned>(static_cast<float>(width) * 9.0 * 0.0625);
  const std::string from = "/w1600-h900/";
  const std::string to = "/w" + std::to_string(width) + "-h" + std::to_string(height) + "/";
  std::string result = url;
  // Every occurrence is replaced. Each next search starts past the text just inserted, so a
  // replacement is never matched again.
  for (std::size_t at = result.find(from); at != std::string::npos; at = result.find(from, at + to.size())) {
    result.replace(at, from.size(), to);
  }
  return result;
}

std::optional<std::string> SSOProfileSource::terribleHackyResizedPhotoURL(const std::string& url, unsigned size) const {
  // A string the platform cannot parse gives nullopt before any slicing happens.
  auto parsed = platform::Url::parse(url);
  if (!parsed) return std::nullopt;
  // The size segment goes before the last path component; query and fragment stay as they are.
  std::size_t pathEnd = url.find_first_of("?#", url.find("//") == std::string::npos ? 0 : url.find("//") + 2);
  // With no query or fragment, the path runs to the end of the string.
  if (pathEnd == std::string::npos) pathEnd = url.size();
  // The last slash before the query or fragment is the one in front of the last path component.
  // Starting the "?#" search after "//" keeps the scheme's slashes out of it.
  std::size_t slash = url.rfind('/', pathEnd == 0 ? 0 : pathEnd - 1);
  if (slash == std::string::npos) return std::nullopt;
  return url.substr(0, slash + 1) + "s" + std::to_string(size) + "-c/" + url.substr(slash + 1);
}

// ---- Picture variants

SSOImage SSOProfileSource::defaultSizeProfileImageForImage(const SSOImage& image) {
  if (!image) return nullptr;
  auto size = image->size();
  // If either side is already 40 points, the image is returned as it is with no redraw. Otherwise
  // it is drawn at 40×40 points at the screen scale, which is 80×80 pixels on a scale-2 screen.
  if (size.width == kDefaultAvatarPoints || size.height == kDefaultAvatarPoints) return image;
  auto drawn = image->drawnScaled(platform::PointSize{kDefaultAvatarPoints, kDefaultAvatarPoints},
                                  platform::mainScreen().scale);
  // A failed draw gives null rather than the undrawn image.
  return drawn ? std::make_shared<const platform::Image>(std::move(*drawn)) : nullptr;
}

SSOImage SSOProfileSource::disabledProfileImageForImage(const SSOImage& image) {
  if (!image) return nullptr;
  // The result is memoised on the source image's address, so repeated calls for one live picture
  // reuse a single grey copy.
  return memoised(mutex_, imageToDisabledMap_, image, [&]() -> SSOImage {
    // The hue of black over the picture: its luminance with no colour.
    std::vector<std::uint8_t> pixels = image->pixels();
    // Pixels are RGBA, four bytes each. The i + 3 bound skips a trailing partial pixel.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
      const double luminance = 0.3 * pixels[i] + 0.59 * pixels[i + 1] + 0.11 * pixels[i + 2];
      // The pixels are premultiplied, so a colour channel may not exceed alpha, and the clamp
      // keeps that rule. Worked example: (200, 100, 50, 128) gives 60 + 59 + 5.5 = 124.5, which
      // rounds to 125. That is under alpha 128, so all three channels become 125.
      const auto grey = static_cast<std::uint8_t>(std::min<double>(std::lround(luminance), pixels[i + 3]));
      pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
    }
    // The grey copy keeps the source's pixel size and scale, so it lines up with the original.
    auto made = platform::Image::fromPremultipliedRGBA(image->pixelSize(), std::move(pixels), image->scale());
    return made ? std::make_shared<const platform::Image>(std::move(*made)) : nullptr;
  });
}

SSOImage SSOProfileSource::defaultSizeProfileImageForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity) {
  // Only an already cached picture is used. With none, the result is null and no fetch is started.
  SSOImage cached = cachedProfileImageForIdentity(identity);
  if (!cached) return nullptr;
  // Memoised in its own map, separate from the disabled variants and keyed on the cached image.
  return memoised(mutex_, imageToDefaultMap_, cached, [&] { return defaultSizeProfileImageForImage(cached); });
}
