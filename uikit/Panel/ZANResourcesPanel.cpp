// The side panel's resources through the kit's resource gateway.
#include "uikit/Panel/ZANResourcesPanel.h"

#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Typography/ZANTypography.h"

using Image = ZANResourcesPanel::Image;
using Color = ZANResourcesPanel::Color;
using Font = ZANResourcesPanel::Font;

namespace {

// A neutral grey at the given white level, so grey(0.4) is 40% white and the panel's 0 to 255
// greys are passed as n/255.
Color grey(double white) { return Color::white(white); }
// The grey group's colour at that tone, or black when the group has no such tone. The tone 9,
// regular and lighter colours all come through here.
Color greyTone(std::int64_t tone) { return KRVColorGroup::greyColors()->colorWithTone(tone).value_or(Color::black()); }

}  // namespace

// Both overloads only name the panel's bundle and hand the lookup to the shared gateway, so a
// missing file or bundle comes back as nothing.
std::optional<Image> ZANResourcesPanel::panelImageWithResourceName(std::string_view name) {
  return ZANResources::sharedInstance()->imageWithResourceName(name, std::string(kZantorKitPanelBundle));
}

std::optional<Image> ZANResourcesPanel::panelImageWithResourceName(std::string_view name, const Color& tintColor) {
  return ZANResources::sharedInstance()->imageWithResourceName(name, std::string(kZantorKitPanelBundle), tintColor);
}

// An id outside 0 to 7, such as -1 or 8, returns nothing before the gateway is asked. The table's
// size of 8 is cast so the comparison stays signed and a negative id cannot wrap round to a large
// unsigned value.
std::optional<std::string> ZANResourcesPanel::panelStringForID(std::int32_t stringID) {
  if (stringID < 0 || stringID >= static_cast<std::int32_t>(kZantorKitPanelStringTable.size())) return std::nullopt;
  // After the check above, the id indexes one of the table's eight keys.
  return ZANResources::sharedInstance()->stringForKey(kZantorKitPanelStringTable[static_cast<std::size_t>(stringID)],
                                                      kZantorKitPanelBundle);
}

// The sidebar title, sidebar item and section title share medium 14, and the notification badge
// uses medium 13. The rest take the kit's named typography styles.
Font ZANResourcesPanel::panelFontForSidebarTitle() { return ZANTypography::solvaneMediumWithSize(14); }
Font ZANResourcesPanel::panelFontForSidebarItem() { return ZANTypography::solvaneMediumWithSize(14); }
Font ZANResourcesPanel::panelFontForSideViewItemCellTitle() { return ZANTypography::buttonFont(); }
Font ZANResourcesPanel::panelFontForSideViewItemCellSubtitle() { return ZANTypography::captionFont(); }
Font ZANResourcesPanel::panelFontForSideViewSectionTitle() { return ZANTypography::solvaneMediumWithSize(14); }
Font ZANResourcesPanel::panelFontForSideViewProfileCellEmail() { return ZANTypography::buttonFont(); }
Font ZANResourcesPanel::panelFontForSideViewProfileHeaderLabel() { return ZANTypography::body1Font(); }
Font ZANResourcesPanel::panelFontForSideViewProfileNameLabel() { return ZANTypography::body2Font(); }
Font ZANResourcesPanel::panelFontForSideViewNotificationBadgeLabel() { return ZANTypography::solvaneMediumWithSize(13); }

std::optional<Image> ZANResourcesPanel::panelImageForSettings() {
  return panelImageWithResourceName(kZantorKitPanelSettingsImage);
}
std::optional<Image> ZANResourcesPanel::panelHighlightedImageForSettings() {
  return panelImageWithResourceName(kZantorKitPanelSettingsHighlightedImage);
}
std::optional<Image> ZANResourcesPanel::panelCarouselChevron() {
  return panelImageWithResourceName(kZantorKitPanelChevronImage);
}
std::optional<Image> ZANResourcesPanel::manageProfilesGear() {
  return panelImageWithResourceName(kZantorKitPanelGearImage, grey(0.4));
}
std::optional<Image> ZANResourcesPanel::accountCircle() {
  return panelImageWithResourceName(kZantorKitPanelAccountCircleImage, Color::white(1, 0.87));
}

// 38/255 is about 0.149 white, a near-black grey under the sidebar's light item text.
Color ZANResourcesPanel::panelColorForSidebarBackground() { return grey(38.0 / 255); }
Color ZANResourcesPanel::panelColorForSidebarItemText() { return ZANResources::sharedInstance()->lightTextColor(); }
// Despite the colour-style name, this returns an image. Views that want it as a background must
// draw it themselves.
std::optional<Image> ZANResourcesPanel::panelColorForDividerBackground() {
  auto image = panelImageWithResourceName(kZantorKitPanelDividerImage);
  // A missing divider image yields nothing before any resizing is tried.
  if (!image) return std::nullopt;
  // The empty cap insets leave no fixed edges, so when it is drawn larger the whole image repeats
  // as a tile instead of stretching.
  return image->resizable({}, platform::ui::ImageResizingMode::Tile);
}
// The attic look swaps the dark sidebar for white, with dark grey text (68/255, about 0.267) and a
// blue highlight.
Color ZANResourcesPanel::atticPanelColorForSidebarBackground() { return Color::white(1); }
Color ZANResourcesPanel::atticPanelColorForSidebarItemText() { return grey(68.0 / 255); }
// 66, 133 and 244 over 255 give about 0.259, 0.522 and 0.957 for red, green and blue.
Color ZANResourcesPanel::atticPanelColorForSidebarTextHighlight() { return Color::rgba(66.0 / 255, 133.0 / 255, 244.0 / 255); }
// The grey tones fall back to black if the group lacks a tone.
Color ZANResourcesPanel::panelColorForSideViewCellText() { return greyTone(9); }
Color ZANResourcesPanel::panelColorForSideViewCellTextSubtitle() { return greyTone(5); }
Color ZANResourcesPanel::panelColorForSideViewSectionText() { return grey(0.6); }
// 240/255 is about 0.941, a light grey behind a selected cell.
Color ZANResourcesPanel::panelColorForSideViewCellSelectedBackground() { return grey(240.0 / 255); }
Color ZANResourcesPanel::panelColorForSideViewItemSectionHeaderView() { return greyTone(3); }
Color ZANResourcesPanel::panelColorForSideViewProfileHeaderLabel() { return Color::white(1); }
Color ZANResourcesPanel::panelColorForSideViewProfileNameLabel() { return Color::white(1); }
Color ZANResourcesPanel::panelColorForSideViewNotificationLabelText() { return Color::black(); }
Color ZANResourcesPanel::panelColorForSideViewNotificationLabelBackground() { return Color::white(1); }
Color ZANResourcesPanel::panelColorForCollectionBackground() { return Color::white(1); }
