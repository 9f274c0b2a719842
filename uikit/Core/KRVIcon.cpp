// The standard icons.
#include "uikit/Core/KRVIcon.h"

#include <array>
#include <mutex>

#include "uikit/Core/KRVImageCalculations.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::Color;
using platform::ui::UiImage;

namespace {

// The label is looked up in the core strings by `stringID`, and `mirrors` marks the directional
// icons that flip in right-to-left layouts.
struct IconInfo {
  const char* identifier;
  std::int32_t stringID;
  bool mirrors;
};

// The position in this array is the icon type, so entry 20 is ic_more_vert, matching
// KRVIconTypeMoreVert; there are exactly kKRVIconTypeCount entries, and reordering them changes
// what every type means.
constexpr std::array<IconInfo, kKRVIconTypeCount> kIcons = {{
    {"ic_add", 7, false},           {"ic_arrow_back", 2, true},    {"ic_arrow_forward", 1, true},
    {"ic_volume_down", 28, true},   {"ic_volume_mute", 9, true},   {"ic_volume_off", 12, true},
    {"ic_volume_up", 15, true},     {"ic_cancel", 13, false},      {"ic_check", 17, false},
    {"ic_chevron_left", 18, true},  {"ic_chevron_right", 19, true}, {"ic_clear", 23, false},
    {"ic_close", 11, false},        {"ic_create", 24, false},      {"ic_delete", 27, false},
    {"ic_email", 29, false},        {"ic_help", 5, false},         {"ic_info", 10, false},
    {"ic_keyboard", 6, false},      {"ic_menu", 3, false},         {"ic_more_vert", 25, false},
    {"ic_person", 8, false},        {"ic_refresh", 16, true},      {"ic_reply", 26, true},
    {"ic_reply_all", 22, true},     {"ic_search", 4, false},       {"ic_settings", 14, false},
    {"ic_star", 20, false},         {"ic_textsms", 21, false},
}};

// Joined to the identifier with an underscore, so type 0 loads "zan_ic_add".
constexpr const char* kFilePrefix = "zan";

const IconInfo* infoOf(KRVIconType type) {
  // This check is what keeps every table lookup in bounds; a negative type or one of 29 and above
  // gets null.
  if (type < 0 || type >= kKRVIconTypeCount) return nullptr;
  return &kIcons[static_cast<std::size_t>(type)];
}

// The mutex guards `loader`; the slot is a function-local static, so it is built once, on first
// use.
struct LoaderSlot {
  std::mutex mutex;
  std::shared_ptr<KRVIconResourceLoader> loader;
};

LoaderSlot& loaderSlot() {
  static LoaderSlot slot;
  return slot;
}

// A copy of the pointer is returned under the lock, so the caller keeps the loader alive even if
// another one is set while it is still loading.
std::shared_ptr<KRVIconResourceLoader> resourceLoader() {
  auto& slot = loaderSlot();
  std::lock_guard lock(slot.mutex);
  return slot.loader;
}

// Identifier, label and insets of an icon's item.
std::shared_ptr<ZANUIBarButtonItem> describeItem(KRVIconType type, std::shared_ptr<ZANUIBarButtonItem> item) {
  // For an out-of-range type the identifier and label are set to nullopt.
  item->setAccessibilityIdentifier(KRVIcon::identifierForType(type));
  item->setAccessibilityLabel(KRVIcon::accessibilityLabelForType(type));
  KRVIcon::applyLayoutInsetsForType(type, *item);
  return item;
}

}  // namespace

void KRVIcon::setResourceLoader(std::shared_ptr<KRVIconResourceLoader> loader) {
  auto& slot = loaderSlot();
  std::lock_guard lock(slot.mutex);
  // Passing an empty pointer sends later loads back to the kit's resources.
  slot.loader = std::move(loader);
}

std::optional<std::string> KRVIcon::identifierForType(KRVIconType type) {
  const IconInfo* info = infoOf(type);
  return info ? std::optional<std::string>(info->identifier) : std::nullopt;
}

std::optional<std::string> KRVIcon::fileNameForType(KRVIconType type) {
  auto identifier = identifierForType(type);
  if (!identifier) return std::nullopt;
  return std::string(kFilePrefix) + "_" + *identifier;
}

std::int32_t KRVIcon::localizedStringIDForType(KRVIconType type) {
  const IconInfo* info = infoOf(type);
  // -1 is the answer for a type outside the table.
  return info ? info->stringID : -1;
}

std::optional<std::string> KRVIcon::accessibilityLabelForType(KRVIconType type) {
  // The type is checked first, so an unknown type never reaches the resource lookup with -1.
  if (!infoOf(type)) return std::nullopt;
  return ZANResources::sharedInstance()->coreStringForID(localizedStringIDForType(type));
}

bool KRVIcon::shouldMirrorIconOfType(KRVIconType type) {
  const IconInfo* info = infoOf(type);
  // In a left-to-right layout this is false even for ic_arrow_back, and an out-of-range type is
  // never mirrored.
  return ZANShouldLayoutForRTL() && ZANRTLCanSupportFullMirroring() && info && info->mirrors;
}

std::optional<UiImage> KRVIcon::imageWithName(std::string_view fileName, const std::optional<Color>& color) {
  std::optional<UiImage> image;
  // The loader is copied out once, so the slot's lock is not held while the image loads.
  if (auto loader = resourceLoader()) {
    image = loader->imageWithName(fileName);
  } else {
    image = ZANResources::sharedInstance()->imageWithResourceName(fileName, std::nullopt);
  }
  // A missing image, or no colour, gives back the image as loaded, untinted.
  if (!image || !color) return image;
  return blendImageWithColor(*image, *color);
}

std::optional<UiImage> KRVIcon::imageWithType(KRVIconType type, const std::optional<Color>& color) {
  auto fileName = fileNameForType(type);
  if (!fileName) return std::nullopt;
  auto image = imageWithName(*fileName, color);
  // Tinting happens inside imageWithName, before the flip, so the coloured image is what gets
  // mirrored.
  if (image && shouldMirrorIconOfType(type)) return ZANFlippedImageForRTL(*image);
  return image;
}

std::optional<UiImage> KRVIcon::tintImage(const UiImage& image, const Color& color) {
  return blendImageWithColor(image, color);
}

std::optional<UiImage> KRVIcon::templateImageWithType(KRVIconType type) {
  auto fileName = fileNameForType(type);
  if (!fileName) return std::nullopt;
  auto image = imageWithName(*fileName, std::nullopt);
  if (!image) return std::nullopt;
  // The template variant of the flip is used, and it runs before the rendering mode is forced.
  if (shouldMirrorIconOfType(type)) image = ZANFlippedTemplateImageForRTL(*image);
  return image->withRenderingMode(platform::ui::ImageRenderingMode::AlwaysTemplate);
}

std::shared_ptr<ZANUIBarButtonItem> KRVIcon::barButtonItemWithImage(std::optional<UiImage> image,
                                                                    std::weak_ptr<void> target,
                                                                    platform::ui::BarButtonItem::Action action) {
  return ZANUIBarButtonItem::withImage(std::move(image), platform::ui::BarButtonItemStyle::Plain, std::move(target),
                                       std::move(action));
}

std::shared_ptr<ZANUIBarButtonItem> KRVIcon::templateBarButtonItemWithType(KRVIconType type, std::weak_ptr<void> target,
                                                                           platform::ui::BarButtonItem::Action action) {
  // Template items get the same identifier, label and insets as coloured ones.
  return describeItem(type, barButtonItemWithImage(templateImageWithType(type), std::move(target), std::move(action)));
}

std::shared_ptr<ZANUIBarButtonItem> KRVIcon::barButtonItemWithType(KRVIconType type, const std::optional<Color>& color,
                                                                   std::weak_ptr<void> target,
                                                                   platform::ui::BarButtonItem::Action action) {
  return describeItem(type, barButtonItemWithImage(imageWithType(type, color), std::move(target), std::move(action)));
}

std::shared_ptr<ZANUIBarButtonItem> KRVIcon::barButtonItemWithType(KRVIconType type, const KRVColorGroup& group,
                                                                   std::weak_ptr<void> target,
                                                                   platform::ui::BarButtonItem::Action action) {
  std::optional<Color> color;
  // A group with no regular colour leaves the colour empty, so the icon comes out untinted; the
  // text colour is asked for at full opacity.
  if (auto background = group.regularColor())
    color = KRVColorGroup::textColorOnColor(*background, 1.0, KRVColorGroupTextColorOptionLargeText);
  return barButtonItemWithType(type, color, std::move(target), std::move(action));
}

void KRVIcon::applyLayoutInsetsForType(KRVIconType type, ZANUIBarButtonItem& item) {
  // Every type but 20 keeps the item's insets untouched.
  if (type != KRVIconTypeMoreVert) return;
  // The second inset, -3, applies on every device; only the last one differs between tablet and
  // phone.
  item.setLayoutInsets({0, -3, 0, ZANIsPad() ? -11.0 : -7.0});
}
