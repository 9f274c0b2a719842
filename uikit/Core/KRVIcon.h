// The kit's 29 standard icons: their identifiers, image files and accessibility labels, loading
// and tinting, mirroring of the directional ones in right-to-left layouts, and bar button items.
//
// Main thread only. The optional resource loader is process-wide, held strongly and meant to be
// set once before icons are asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANUIBarButtonItem.h"

using KRVIconType = std::int64_t;
inline constexpr KRVIconType kKRVIconTypeCount = 29;
inline constexpr KRVIconType KRVIconTypeMoreVert = 20;

// Anything that answers images by file name in place of the kit's resources.
class KRVIconResourceLoader {
 public:
  virtual ~KRVIconResourceLoader() = default;
  virtual std::optional<platform::ui::UiImage> imageWithName(std::string_view name) = 0;
};

class KRVIcon {
 public:
  using Image = platform::ui::UiImage;
  using Color = platform::ui::Color;

  static void setResourceLoader(std::shared_ptr<KRVIconResourceLoader> loader);

  // "ic_add" and the like; nothing outside 0-28.
  static std::optional<std::string> identifierForType(KRVIconType type);
  // "zan_" and the identifier; nothing when the type has no identifier.
  static std::optional<std::string> fileNameForType(KRVIconType type);
  // The core string id of the icon's label; -1 outside 0-28.
  static std::int32_t localizedStringIDForType(KRVIconType type);
  static std::optional<std::string> accessibilityLabelForType(KRVIconType type);
  // True only in a right-to-left layout that can mirror fully, for the directional icons.
  static bool shouldMirrorIconOfType(KRVIconType type);

  // The image from the resource loader when one is set, else from the kit's resources; filled with
  // the colour when one is given.
  static std::optional<Image> imageWithName(std::string_view fileName, const std::optional<Color>& color);
  // imageWithName() of the type's file, flipped for right-to-left layouts when the type mirrors.
  static std::optional<Image> imageWithType(KRVIconType type, const std::optional<Color>& color);
  static std::optional<Image> tintImage(const Image& image, const Color& color);
  // The uncoloured image, always drawn as a template.
  static std::optional<Image> templateImageWithType(KRVIconType type);

  static std::shared_ptr<ZANUIBarButtonItem> barButtonItemWithImage(std::optional<Image> image,
                                                                   std::weak_ptr<void> target,
                                                                   platform::ui::BarButtonItem::Action action);
  static std::shared_ptr<ZANUIBarButtonItem> templateBarButtonItemWithType(KRVIconType type, std::weak_ptr<void> target,
                                                                          platform::ui::BarButtonItem::Action action);
  static std::shared_ptr<ZANUIBarButtonItem> barButtonItemWithType(KRVIconType type, const std::optional<Color>& color,
                                                                  std::weak_ptr<void> target,
                                                                  platform::ui::BarButtonItem::Action action);
  // The colour legible over the group's tone 5 as large text.
  static std::shared_ptr<ZANUIBarButtonItem> barButtonItemWithType(KRVIconType type, const KRVColorGroup& group,
                                                                  std::weak_ptr<void> target,
                                                                  platform::ui::BarButtonItem::Action action);
  // The overflow icon (type 20) sits closer to the edge: right inset -11 on a tablet, else -7.
  static void applyLayoutInsetsForType(KRVIconType type, ZANUIBarButtonItem& item);
};
