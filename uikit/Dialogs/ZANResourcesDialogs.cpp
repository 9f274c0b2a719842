// The dialogs' resources through the kit's resource gateway.
#include "uikit/Dialogs/ZANResourcesDialogs.h"

#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Font;
using Image = ZANResourcesDialogs::Image;

namespace {

// The kit's standard icons the dialogs use, by their icon types.
constexpr KRVIconType kIconCheck = 8;
// The close icon serves both the cancel and the dismiss images.
constexpr KRVIconType kIconClose = 12;
constexpr KRVIconType kIconCreate = 13;
constexpr KRVIconType kIconDelete = 14;
constexpr KRVIconType kIconEmail = 15;
constexpr KRVIconType kIconInfo = 17;

// Every standard icon is tinted black, and an icon that imageWithType cannot give passes through
// as nullopt.
std::optional<Image> blackIcon(KRVIconType type) { return KRVIcon::imageWithType(type, Color::black()); }

// Only a present image is flipped, and only under right-to-left layout; an absent image stays
// nullopt.
std::optional<Image> mirroredForRTL(std::optional<Image> image) {
  if (image && ZANShouldLayoutForRTL()) return ZANFlippedImageForRTL(*image);
  return image;
}

// dialogPopoverImageForEdge uses the edge value itself as the index, so these eight names must
// stay in ZANPopoverEdge's order from ZANPopoverEdgeTopLeft to ZANPopoverEdgeLeft.
constexpr const char* kEdgeImages[] = {
    "corner_top_left", "top", "corner_top_right", "right", "corner_bottom_right", "bottom", "corner_bottom_left", "left",
};

}  // namespace

std::optional<std::string> ZANResourcesDialogs::dialogStringForId(std::int32_t stringID) {
  // A negative or past-the-end id gives nullopt before any indexing; with a table of 10 entries,
  // id 9 reads the last key and id 10 yields nullopt.
  if (stringID < 0 || stringID >= static_cast<std::int32_t>(kZantorKitDialogsStringTable.size())) return std::nullopt;
  // The table turns the id into a key, and that key is looked up in the dialogs bundle.
  return ZANResources::sharedInstance()->stringForKey(kZantorKitDialogsStringTable[static_cast<std::size_t>(stringID)],
                                                      kZantorKitDialogsBundle);
}

// Titles and the default button use the medium weight; subtitles, checkboxes and other buttons use
// the regular weight.
Font ZANResourcesDialogs::dialogTitleFont() { return ZANTypography::solvaneMediumWithSize(20); }
Font ZANResourcesDialogs::dialogSubtitleFont() { return ZANTypography::solvaneRegularWithSize(14); }
Font ZANResourcesDialogs::dialogCheckboxFont() { return ZANTypography::solvaneRegularWithSize(14); }
Font ZANResourcesDialogs::dialogButtonFont() { return ZANTypography::solvaneRegularWithSize(16); }
Font ZANResourcesDialogs::dialogDefaultButtonFont() { return ZANTypography::solvaneMediumWithSize(16); }

// The result of regularColor() is dereferenced, so the red colour group must supply a regular
// colour.
Color ZANResourcesDialogs::dialogErrorColor() { return *KRVColorGroup::zantorRedColors()->regularColor(); }

std::optional<Image> ZANResourcesDialogs::dialogImageWithResourceName(std::string_view name) {
  // The bundle name is copied into a std::string for the lookup; a resource that is not found
  // yields nullopt.
  return ZANResources::sharedInstance()->imageWithResourceName(name, std::string(kZantorKitDialogsBundle));
}

std::optional<Image> ZANResourcesDialogs::dialogAddPhotoIconImage() { return dialogImageWithResourceName("ic_photo_camera"); }
std::optional<Image> ZANResourcesDialogs::dialogAddFromLibraryIconImage() {
  return dialogImageWithResourceName("ic_photo_library");
}
std::optional<Image> ZANResourcesDialogs::dialogCancelIconImage() { return blackIcon(kIconClose); }
std::optional<Image> ZANResourcesDialogs::dialogCopyLinkIconImage() { return dialogImageWithResourceName("ic_link"); }
std::optional<Image> ZANResourcesDialogs::dialogDeleteIconImage() { return blackIcon(kIconDelete); }
std::optional<Image> ZANResourcesDialogs::dialogDismissIconImage() { return blackIcon(kIconClose); }
std::optional<Image> ZANResourcesDialogs::dialogDoneIconImage() { return blackIcon(kIconCheck); }
// Uses the same resource as dialogDownloadImage.
std::optional<Image> ZANResourcesDialogs::dialogDownloadIconImage() { return dialogImageWithResourceName("ic_file_download"); }
std::optional<Image> ZANResourcesDialogs::dialogEditIconImage() { return blackIcon(kIconCreate); }
std::optional<Image> ZANResourcesDialogs::dialogEmailIconImage() { return blackIcon(kIconEmail); }
std::optional<Image> ZANResourcesDialogs::dialogLearnMoreImage() { return blackIcon(kIconInfo); }
// Only the message image and the send-feedback image go through mirroredForRTL.
std::optional<Image> ZANResourcesDialogs::dialogMessageImage() { return mirroredForRTL(dialogImageWithResourceName("ic_message")); }
std::optional<Image> ZANResourcesDialogs::dialogOpenWebImage() { return dialogImageWithResourceName("ic_open_in_browser"); }
std::optional<Image> ZANResourcesDialogs::dialogDownloadImage() { return dialogImageWithResourceName("ic_file_download"); }
std::optional<Image> ZANResourcesDialogs::dialogPrintImage() { return dialogImageWithResourceName("ic_print"); }
std::optional<Image> ZANResourcesDialogs::dialogReportAProblemIconImage() {
  return dialogImageWithResourceName("ic_report_problem");
}
std::optional<Image> ZANResourcesDialogs::dialogSendFeedbackIconImage() {
  return mirroredForRTL(dialogImageWithResourceName("ic_comment"));
}
std::optional<Image> ZANResourcesDialogs::dialogBackgroundImage() { return dialogImageWithResourceName("background"); }
std::optional<Image> ZANResourcesDialogs::dialogErrorImage() { return dialogImageWithResourceName("ic_report_problem_red"); }
std::optional<Image> ZANResourcesDialogs::dialogShareToVellIconImage() { return dialogImageWithResourceName("ic_share_vell"); }

std::optional<Image> ZANResourcesDialogs::dialogPopoverImageForEdge(ZANPopoverEdge edge) {
  // Values outside the range from top-left to left give nullopt before kEdgeImages is indexed.
  if (edge < ZANPopoverEdgeTopLeft || edge > ZANPopoverEdgeLeft) return std::nullopt;
  return dialogImageWithResourceName(kEdgeImages[edge]);
}

std::optional<Image> ZANResourcesDialogs::dialogPopoverArrowImageForEdge(ZANPopoverEdge edge) {
  // Only the four sides have arrows; corners and any other value give nullopt.
  switch (edge) {
    case ZANPopoverEdgeTop: return dialogImageWithResourceName("arrow_top");
    case ZANPopoverEdgeRight: return dialogImageWithResourceName("arrow_right");
    case ZANPopoverEdgeBottom: return dialogImageWithResourceName("arrow_bottom");
    case ZANPopoverEdgeLeft: return dialogImageWithResourceName("arrow_left");
    default: return std::nullopt;
  }
}
