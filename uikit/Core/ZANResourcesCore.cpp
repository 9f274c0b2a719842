// The core components' resources in "ZantorKitCore.bundle".
#include <cmath>
#include <string>

#include "platform/base/format.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANImageCache.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::UiImage;

namespace {

// A state's image: the highlighted one when that bit is set, the normal one for state 0.
std::optional<std::string> pickByBit(ZANControlState state, ZANControlState bit, const char* withBit,
                                     const char* normal) {
  // Checked before the normal case, so a state that combines the bit with others takes the bit's
  // image. For example, 5 holds both bit 4 and bit 1.
  if (state & bit) return std::string(withBit);
  if (state == kZANControlStateNormal) return std::string(normal);
  // Any other state, such as disabled (2) or one lacking the bit, gets no name, so no image is set
  // for that state.
  return std::nullopt;
}

}  // namespace

std::optional<UiImage> ZANResources::coreImageWithResourceName(std::string_view name) const {
  // Passing a bundle name sends the lookup to the PNG files of the core bundle, never to the asset
  // catalog path.
  return imageWithResourceName(name, std::string(kZantorKitCoreBundle));
}

std::optional<std::string> ZANResources::coreStringForID(std::int32_t stringID) const {
  // The unsigned cast turns a negative id into a huge index, so one bound check rejects both
  // cases: -1 becomes 4294967295 and answers nothing.
  const auto index = static_cast<std::uint32_t>(stringID);
  if (index >= kZantorKitCoreStringTable.size()) return std::nullopt;
  return stringForKey(kZantorKitCoreStringTable[index], kZantorKitCoreBundle);
}

std::optional<UiImage> ZANResources::checkboxImageForState(ZANControlState state) const {
  // Here the selected bit chooses: state 4 or 5 gives the checked box, 0 the empty one, and 1 or 2
  // nothing.
  auto name = pickByBit(state, kZANControlStateSelected, "checkbox_checked", "checkbox");
  return name ? coreImageWithResourceName(*name) : std::nullopt;
}

std::optional<UiImage> ZANResources::cellBackgroundSelectedDarkImage() const {
  auto image = coreImageWithResourceName("cell_background_selected_dark");
  // Made stretchable around its middle point so it can fill a cell of any size; a missing file
  // answers nothing.
  return image ? std::optional(ZANStretchableImage(*image)) : std::nullopt;
}

std::optional<UiImage> ZANResources::cellDividerImage() const { return coreImageWithResourceName("cell_divider"); }

std::optional<UiImage> ZANResources::cellDisclosureAccessoryImage() const {
  return coreImageWithResourceName("cell_disclosure_accessory");
}

std::optional<UiImage> ZANResources::checkmarkImage() const { return coreImageWithResourceName("checkmark"); }

std::optional<UiImage> ZANResources::fadedVerticalDividerImage() const {
  auto image = coreImageWithResourceName("vertical_divider");
  return image ? std::optional(ZANStretchableImage(*image)) : std::nullopt;
}

std::optional<UiImage> ZANResources::buttonBackgroundImageNamed(std::string_view name) const {
  auto image = coreImageWithResourceName(name);
  if (!image) return std::nullopt;
  return image->resizable({5, 4, 5, 4}, platform::ui::ImageResizingMode::Stretch);
}

#define ZAN_BUTTON_BACKGROUND(function, highlighted, normal)                                   \
  std::optional<UiImage> ZANResources::function(ZANControlState state) const {                 \
    auto name = pickByBit(state, kZANControlStateHighlighted, highlighted, normal);            \
    return name ? buttonBackgroundImageNamed(*name) : std::nullopt;                            \
  }
// Each background follows the highlighted bit: states 1 and 5 give the highlighted file, 0 the
// plain one, and 2 and 4 nothing.
ZAN_BUTTON_BACKGROUND(blueButtonBackgroundImageForState, "button_blue_highlighted", "button_blue")
ZAN_BUTTON_BACKGROUND(redButtonBackgroundImageForState, "button_red_highlighted", "button_red")
ZAN_BUTTON_BACKGROUND(lightButtonBackgroundImageForState, "button_light_highlighted", "button_light")
ZAN_BUTTON_BACKGROUND(darkButtonBackgroundImageForState, "button_dark_highlighted", "button_dark")
#undef ZAN_BUTTON_BACKGROUND

std::optional<UiImage> ZANResources::highlightedBackgroundForHeight(double height) const {
  // The cache key uses the truncated height while the bitmap uses the exact one. So 44.2 and 44.9
  // share the key for 44, and whichever is drawn first is served for both.
  const long whole = static_cast<long>(height);
  const std::string name = "highlightedBackgroundForHeight:" + std::to_string(whole);
  auto& cache = ZANImageCache::shared();
  if (auto cached = cache.imageNamed(name)) return cached;
  auto context = platform::ui::GraphicsContext::makeBitmap({1, height}, platform::ui::Screen::main().scale(), false);
  // When drawing fails nothing is stored, so a later call tries again.
  if (!context.ok()) return std::nullopt;
  context.value()->setFillColor(colorForHighlightState());
  context.value()->fillRect({0, 0, 1, height});
  auto bitmap = context.value()->makeImage();
  if (!bitmap.ok()) return std::nullopt;
  UiImage image(std::make_shared<const platform::Image>(std::move(bitmap).value()));
  cache.storeImage(image, name);
  return image;
}

Font ZANResources::actionButtonFont() const { return ZANTypography::solvaneMediumWithSize(14); }
Font ZANResources::cardTextFont() const { return ZANTypography::solvaneLightWithSize(16); }
Font ZANResources::cardDetailTextFont() const { return ZANTypography::solvaneRegularWithSize(13); }
Font ZANResources::cardHeaderFont() const { return ZANTypography::solvaneLightWithSize(20); }

// Grey levels on the 0 to 255 scale: the background is lightest, then light, medium and dark text.
Color ZANResources::backgroundColor() const { return Color::white(238.0 / 255); }
Color ZANResources::darkTextColor() const { return Color::white(33.0 / 255); }
Color ZANResources::mediumTextColor() const { return Color::white(85.0 / 255); }
Color ZANResources::lightTextColor() const { return Color::white(153.0 / 255); }
Color ZANResources::actionColor() const { return Color::rgba(76.0 / 255, 144.0 / 255, 249.0 / 255); }
Color ZANResources::destructiveLabelColor() const { return Color::rgba(225.0 / 255, 76.0 / 255, 65.0 / 255); }

platform::ui::EdgeInsets ZANResources::cardContentPadding() const {
  // The idiom is read on every call, unlike ZANIsPad, which keeps its first answer.
  const double side = platform::ui::Interface::shared().idiom() == platform::ui::UserInterfaceIdiom::Pad ? 20 : 15;
  return {side, side, side, side};
}
