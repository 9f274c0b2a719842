// The switch's resources through the kit's resource gateway.
#include "uikit/Switch/ZANResourcesSwitch.h"

#include "uikit/Core/ZANResources.h"

std::optional<std::string> ZANResourcesSwitch::switchStringForId(std::int64_t stringID) {
  // The id is checked against the three-entry table before indexing. Ids below 0 or of 3 and above
  // give nothing, with no lookup made.
  if (stringID < 0 || stringID >= static_cast<std::int64_t>(kZantorKitSwitchStringTable.size())) return std::nullopt;
  return ZANResources::sharedInstance()->stringForKey(kZantorKitSwitchStringTable[static_cast<std::size_t>(stringID)],
                                                      kZantorKitSwitchBundle);
}

std::optional<platform::ui::UiImage> ZANResourcesSwitch::switchImageWithResourceName(std::string_view name) {
  // The bundle name is turned into a std::string for the gateway on every call.
  return ZANResources::sharedInstance()->imageWithResourceName(name, std::string(kZantorKitSwitchBundle));
}

namespace {

std::optional<platform::ui::UiImage> stretchable(std::string_view name) {
  auto image = ZANResourcesSwitch::switchImageWithResourceName(name);
  // A missing image gives nothing instead of being passed to the stretching call.
  if (!image) return std::nullopt;
  return ZANStretchableImage(*image);
}

}  // namespace

std::optional<platform::ui::UiImage> ZANResourcesSwitch::switchTrackImage() { return stretchable("switch_track_rect_flat"); }
std::optional<platform::ui::UiImage> ZANResourcesSwitch::switchMaskImage() { return stretchable("switch_mask_rect"); }
std::optional<platform::ui::UiImage> ZANResourcesSwitch::switchThumbImage() { return stretchable("switch_thumb_rect_flat"); }

std::optional<platform::ui::UiImage> ZANResourcesSwitch::switchLabelWithResourceName(std::string_view name) {
  // The name gets the prefix "switch_label_", so "on" looks up "switch_label_on".
  return switchImageWithResourceName("switch_label_" + std::string(name));
}
