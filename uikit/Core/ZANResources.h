// The UI kit's resource gateway: component bundles inside the program's bundle, their images and
// strings tables, the standard fonts and colours, and the core components' resources in
// "ZantorKitCore.bundle".
//
// Main thread for images and fonts; the shared instance and the lookups of bundles and strings
// are safe from any thread. Nothing is loaded ahead of use: every lookup reads the bundle then.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/ui/font/font.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"

// The platform's button states as the kit keys its images and colours.
using ZANControlState = std::uint64_t;
inline constexpr ZANControlState kZANControlStateNormal = 0;
inline constexpr ZANControlState kZANControlStateHighlighted = 1;
inline constexpr ZANControlState kZANControlStateDisabled = 2;
inline constexpr ZANControlState kZANControlStateSelected = 4;

inline constexpr const char* kZantorKitCoreBundle = "ZantorKitCore.bundle";

// The core strings by id.
inline constexpr std::array<const char*, 30> kZantorKitCoreStringTable = {
    "ZantorKitCoreAccessibilityNavigateBack",
    "ZantorKitCoreArrowForwardButton",
    "ZantorKitCoreArrowBackButton",
    "ZantorKitCoreMenuButton",
    "ZantorKitCoreSearchButton",
    "ZantorKitCoreHelpButton",
    "ZantorKitCoreKeyboardButton",
    "ZantorKitCoreAddButton",
    "ZantorKitCorePersonButton",
    "ZantorKitCoreVolumeMuteButton",
    "ZantorKitCoreInfoButton",
    "ZantorKitCoreCloseButton",
    "ZantorKitCoreVolumeOffButton",
    "ZantorKitCoreCancelButton",
    "ZantorKitCoreSettingsButton",
    "ZantorKitCoreVolumeUpButton",
    "ZantorKitCoreRefreshButton",
    "ZantorKitCoreCheckButton",
    "ZantorKitCoreChevronLeftButton",
    "ZantorKitCoreChevronRightButton",
    "ZantorKitCoreStarButton",
    "ZantorKitCoreTextSMSButton",
    "ZantorKitCoreReplyAllButton",
    "ZantorKitCoreClearButton",
    "ZantorKitCoreCreateButton",
    "ZantorKitCoreMoreVertButton",
    "ZantorKitCoreReplyButton",
    "ZantorKitCoreDeleteButton",
    "ZantorKitCoreVolumeDownButton",
    "ZantorKitCoreEmailButton",
};

// A button as the resources style it: an image, a background image and a title colour per state.
class ZANStatefulButton {
 public:
  virtual ~ZANStatefulButton() = default;
  virtual void setImage(std::optional<platform::ui::UiImage> image, ZANControlState state) = 0;
  virtual void setBackgroundImage(std::optional<platform::ui::UiImage> image, ZANControlState state) = 0;
  virtual void setTitleColor(std::optional<platform::ui::Color> color, ZANControlState state) = 0;
};

class ZANResources {
 public:
  using Image = platform::ui::UiImage;
  using Color = platform::ui::Color;
  using Font = platform::ui::Font;
  using ImageSelector = std::function<std::optional<Image>(const ZANResources&, ZANControlState)>;
  using ColorSelector = std::function<std::optional<Color>(const ZANResources&, ZANControlState)>;

  static const std::shared_ptr<ZANResources>& sharedInstance();
  // The bundle that holds the kit's code: the program's main bundle.
  static std::shared_ptr<platform::Bundle> baseBundle();
  // The base bundle's folder joined with `name` (which may hold path components).
  static std::filesystem::path bundlePathWithName(std::string_view name);
  // A new image of the same size at the screen's scale: the colour where the image has coverage,
  // with the image's alpha. No colour answers the image itself; nothing when drawing fails.
  static std::optional<Image> tintImage(const Image& image, const std::optional<Color>& color);

  // The bundle at bundlePathWithName(); nullptr when there is none.
  std::shared_ptr<platform::Bundle> bundleWithName(std::string_view name) const;
  // The image of that name in the named bundle (the base bundle when the name is absent or no
  // such bundle exists), found by the platform's bundle lookup.
  std::optional<Image> imageFromAssetCatalogWithResourceName(std::string_view name,
                                                             const std::optional<std::string>& bundleName) const;
  // With a bundle name: only the file "<name>.png" in that bundle (its variant for the screen's
  // scale first); nothing when missing. Without one: imageFromAssetCatalogWithResourceName().
  std::optional<Image> imageWithResourceName(std::string_view name, const std::optional<std::string>& bundleName) const;
  std::optional<Image> imageWithResourceName(std::string_view name, const std::optional<std::string>& bundleName,
                                             const std::optional<Color>& tintColor) const;
  // The text of `key` in the named bundle's strings table (the bundle name without extension): the
  // key itself when the table lacks it; nothing when the bundle is missing.
  std::optional<std::string> stringForKey(std::string_view key, std::string_view bundleName) const;

  Color colorForHighlightState() const;
  std::vector<Color> gradientColorsForHighlight() const;
  std::vector<Color> gradientColorsForDarkHighlight() const;

  // Calls the selector for states 0, 1, 2, 4 and 5 in that order and sets each answer on the button.
  void applyImageSelector(const ImageSelector& selector, ZANStatefulButton& button) const;
  void applyBackgroundImageSelector(const ImageSelector& selector, ZANStatefulButton& button) const;
  void applyTitleColorSelector(const ColorSelector& selector, ZANStatefulButton& button) const;

  Font textFontWithSize(double size) const;
  Font lightTextFontWithSize(double size) const;
  Font mediumTextFontWithSize(double size) const;
  Font boldTextFontWithSize(double size) const;
  Font headerFontWithSize(double size) const;
  // The platform font of that name, or the system font of that size when the name is unknown.
  Font fontWithName(std::string_view name, double size) const;

  // --- The core components' resources, in "ZantorKitCore.bundle" ---
  std::optional<Image> coreImageWithResourceName(std::string_view name) const;
  // Ids 0 to 29 name the keys of kZantorKitCoreStringTable; nothing for any other id.
  std::optional<std::string> coreStringForID(std::int32_t stringID) const;
  std::optional<std::string> accessibilityNavigateBackString() const { return coreStringForID(0); }
  std::optional<Image> checkboxImageForState(ZANControlState state) const;
  std::optional<Image> cellBackgroundSelectedDarkImage() const;
  std::optional<Image> cellDividerImage() const;
  std::optional<Image> cellDisclosureAccessoryImage() const;
  std::optional<Image> checkmarkImage() const;
  std::optional<Image> fadedVerticalDividerImage() const;
  // The core image, resizable with cap insets 5, 4, 5, 4 (top, left, bottom, right), stretching.
  std::optional<Image> buttonBackgroundImageNamed(std::string_view name) const;
  std::optional<Image> blueButtonBackgroundImageForState(ZANControlState state) const;
  std::optional<Image> redButtonBackgroundImageForState(ZANControlState state) const;
  std::optional<Image> lightButtonBackgroundImageForState(ZANControlState state) const;
  std::optional<Image> darkButtonBackgroundImageForState(ZANControlState state) const;
  // A 1-point-wide image of that height (truncated to whole points) in the highlight colour, made
  // once per height and kept in the process's image cache.
  std::optional<Image> highlightedBackgroundForHeight(double height) const;
  Font actionButtonFont() const;
  Font cardTextFont() const;
  Font cardDetailTextFont() const;
  Font cardHeaderFont() const;
  double minimumCardHeaderFontSize() const { return 14; }
  Color backgroundColor() const;
  Color darkTextColor() const;
  Color mediumTextColor() const;
  Color lightTextColor() const;
  Color actionColor() const;
  Color destructiveLabelColor() const;
  Color editableTextColor() const { return actionColor(); }
  std::optional<Color> highlightedTextColor() const { return std::nullopt; }
  // 20 on all four sides on a tablet, 15 otherwise.
  platform::ui::EdgeInsets cardContentPadding() const;
};

// A stretchable copy: cap insets of half the image's width and height, truncated to whole points.
platform::ui::UiImage ZANStretchableImage(const platform::ui::UiImage& image);
