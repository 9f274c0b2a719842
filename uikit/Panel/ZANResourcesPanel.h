// The side panel's resources through the kit's resource gateway: its fonts, colours, images and
// texts. Images and texts come from "ZantorKitPanel.bundle" beside the program, texts from its
// strings table "ZantorKitPanel" by id.
//
// Main thread, as the resource gateway's images and fonts. Every call looks its resource up anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Panel/ZANPanelStrings.h"

struct ZANResourcesPanel {
  using Image = platform::ui::UiImage;
  using Color = platform::ui::Color;
  using Font = platform::ui::Font;

  // --- Base accessors ---
  // The file "<name>.png" of the panel's bundle; nothing when missing.
  static std::optional<Image> panelImageWithResourceName(std::string_view name);
  // The same image tinted with the colour.
  static std::optional<Image> panelImageWithResourceName(std::string_view name, const Color& tintColor);
  // The localised text of the id's key (the key itself when the table lacks it); nothing for an
  // id outside 0 to 7 or a missing bundle.
  static std::optional<std::string> panelStringForID(std::int32_t stringID);

  // --- Fonts ---
  static Font panelFontForSidebarTitle();                 // medium 14
  static Font panelFontForSidebarItem();                  // medium 14
  static Font panelFontForSideViewItemCellTitle();        // the kit's button font
  static Font panelFontForSideViewItemCellSubtitle();     // the kit's caption font
  static Font panelFontForSideViewSectionTitle();         // medium 14
  static Font panelFontForSideViewProfileCellEmail();     // the kit's button font
  static Font panelFontForSideViewProfileHeaderLabel();   // the kit's body 1 font
  static Font panelFontForSideViewProfileNameLabel();     // the kit's body 2 font
  static Font panelFontForSideViewNotificationBadgeLabel();  // medium 13

  // --- Images ---
  static std::optional<Image> panelImageForSettings();
  static std::optional<Image> panelHighlightedImageForSettings();
  static std::optional<Image> panelCarouselChevron();
  // The gear tinted grey 0.4.
  static std::optional<Image> manageProfilesGear();
  // The account circle tinted white at alpha 0.87.
  static std::optional<Image> accountCircle();

  // --- Colours ---
  static Color panelColorForSidebarBackground();      // grey 38/255
  static Color panelColorForSidebarItemText();        // the kit's light text colour
  // The divider's pattern: the panel image "divider", tiling when drawn larger; nothing when the
  // image is missing. Views show it as their background through an image view that fills them.
  static std::optional<Image> panelColorForDividerBackground();
  static Color atticPanelColorForSidebarBackground();  // white
  static Color atticPanelColorForSidebarItemText();    // grey 68/255
  static Color atticPanelColorForSidebarTextHighlight();  // 0x4285F4
  static Color panelColorForSideViewCellText();        // tone 9 of the grey group
  static Color panelColorForSideViewCellTextSubtitle();  // the grey group's regular tone
  static Color panelColorForSideViewSectionText();     // grey 0.6
  static Color panelColorForSideViewCellSelectedBackground();  // grey 240/255
  static Color panelColorForSideViewItemSectionHeaderView();   // the grey group's lighter tone
  static Color panelColorForSideViewProfileHeaderLabel();      // white
  static Color panelColorForSideViewProfileNameLabel();        // white
  static Color panelColorForSideViewNotificationLabelText();   // black
  static Color panelColorForSideViewNotificationLabelBackground();  // white
  static Color panelColorForCollectionBackground();            // white

  // --- Texts ---
  static std::optional<std::string> panelManageProfilesString() { return panelStringForID(0); }
  static std::optional<std::string> panelCarouselViewHeaderNotificationBadgeOverflowTemplateString() {
    return panelStringForID(1);
  }
  static std::optional<std::string> panelMainOverlayAccessibilityTitleString() { return panelStringForID(2); }
  static std::optional<std::string> panelAccountsButtonAccessibilityLabelString() { return panelStringForID(3); }
  static std::optional<std::string> panelCarouselViewHeaderAccessibilityTemplateString() { return panelStringForID(4); }
  static std::optional<std::string> panelSignInString() { return panelStringForID(5); }
  static std::optional<std::string> panelCarouselViewHeaderSelectAccountAccessibilityHintString() {
    return panelStringForID(6);
  }
  static std::optional<std::string> panelProfileCellAccessibilityHintString() { return panelStringForID(7); }
};
