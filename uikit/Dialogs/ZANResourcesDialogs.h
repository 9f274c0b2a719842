// The dialogs' resources through the kit's resource gateway: texts of "ZantorKitDialogs.bundle"
// by id, the dialogs' fonts and error colour (made anew on each call), their icons and the
// popover frame pieces by edge index.
//
// Main thread, as the resource gateway's images and fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Dialogs/ZANDialogsStrings.h"

// Edge index of the popover frame: corners and edges clockwise from the top-left corner.
using ZANPopoverEdge = std::int32_t;
inline constexpr ZANPopoverEdge ZANPopoverEdgeTopLeft = 0;
inline constexpr ZANPopoverEdge ZANPopoverEdgeTop = 1;
inline constexpr ZANPopoverEdge ZANPopoverEdgeTopRight = 2;
inline constexpr ZANPopoverEdge ZANPopoverEdgeRight = 3;
inline constexpr ZANPopoverEdge ZANPopoverEdgeBottomRight = 4;
inline constexpr ZANPopoverEdge ZANPopoverEdgeBottom = 5;
inline constexpr ZANPopoverEdge ZANPopoverEdgeBottomLeft = 6;
inline constexpr ZANPopoverEdge ZANPopoverEdgeLeft = 7;
inline constexpr ZANPopoverEdge ZANPopoverEdgeNone = 8;

struct ZANResourcesDialogs {
  using Image = platform::ui::UiImage;

  // --- Texts ---
  // The localised text of the id's key (the key itself when the table lacks it); nothing for an
  // id outside 0 to 6 or a missing bundle.
  static std::optional<std::string> dialogStringForId(std::int32_t stringID);
  static std::optional<std::string> dialogCancelString() { return dialogStringForId(1); }
  static std::optional<std::string> dialogAccessibilityAlertString() { return dialogStringForId(2); }
  static std::optional<std::string> dialogAcknowledgeString() { return dialogStringForId(4); }
  static std::optional<std::string> dialogTryAgainString() { return dialogStringForId(6); }

  // --- Fonts and colour ---
  static platform::ui::Font dialogTitleFont();          // medium 20
  static platform::ui::Font dialogSubtitleFont();       // regular 14
  static platform::ui::Font dialogCheckboxFont();       // regular 14
  static platform::ui::Font dialogButtonFont();         // regular 16
  static platform::ui::Font dialogDefaultButtonFont();  // medium 16
  static double dialogButtonMinimumFontSize() { return 16.0; }
  // The regular tone of the brand red group.
  static platform::ui::Color dialogErrorColor();

  // --- Images ---
  // The PNG image of that name in the bundle; nothing when missing.
  static std::optional<Image> dialogImageWithResourceName(std::string_view name);
  static std::optional<Image> dialogAddPhotoIconImage();
  static std::optional<Image> dialogAddFromLibraryIconImage();
  static std::optional<Image> dialogCancelIconImage();
  static std::optional<Image> dialogCopyLinkIconImage();
  static std::optional<Image> dialogDeleteIconImage();
  static std::optional<Image> dialogDismissIconImage();
  static std::optional<Image> dialogDoneIconImage();
  static std::optional<Image> dialogDownloadIconImage();
  static std::optional<Image> dialogEditIconImage();
  static std::optional<Image> dialogEmailIconImage();
  static std::optional<Image> dialogLearnMoreImage();
  // Mirrored in right-to-left layouts.
  static std::optional<Image> dialogMessageImage();
  static std::optional<Image> dialogOpenWebImage();
  static std::optional<Image> dialogDownloadImage();
  static std::optional<Image> dialogPrintImage();
  static std::optional<Image> dialogReportAProblemIconImage();
  // Mirrored in right-to-left layouts.
  static std::optional<Image> dialogSendFeedbackIconImage();
  static std::optional<Image> dialogBackgroundImage();
  static std::optional<Image> dialogErrorImage();
  // Sharing into the maker's notes app: the bundle image "ic_share_vell".
  static std::optional<Image> dialogShareToVellIconImage();

  // --- Popover frame ---
  // The corner or edge image for 0 to 7; nothing for any other value.
  static std::optional<Image> dialogPopoverImageForEdge(ZANPopoverEdge edge);
  // The arrow of an edge (1, 3, 5, 7); nothing for the corners and any other value.
  static std::optional<Image> dialogPopoverArrowImageForEdge(ZANPopoverEdge edge);
};
