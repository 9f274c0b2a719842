// The white card every dialog of the kit draws: an optional picture or icon at the top, a title, a
// subtitle, attributed text with tappable links, a checkbox with its caption, full-width justified
// views, one custom content view and the action buttons, in one row at the bottom or stacked in
// the scrolling body.
//
// The card describes its contents as the lines of a multi-line view; the base class measures and
// places them, then the card moves the body into its scroll view under a fixed header (the title,
// and the subtitle when it does not scroll), sizes the scroll content and draws the coloured
// header band. Its layer casts the kit's shadow. Parts are shown by giving them content: an empty
// title, no image, an empty checkbox title or an empty custom holder leaves them out.
//
// Main thread only. Made with make(). The card owns its subviews and its actions' buttons and
// dividers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/ShadowLayer/PVXShadowLayer.h"
#include "platform/ui/control/button.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/tablekit/attributed_label.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Dialogs/ZANCheckboxButton.h"
#include "uikit/Dialogs/ZANDialogContentView.h"
#include "uikit/Dialogs/ZANDialogViewAction.h"
#include "uikit/MultiLineView/ZANMultiLineView.h"

// How the card arranges its actions: 0 dialog buttons, 1 list rows, any other value full-width rows
// without margins.
using ZANDialogActionLayoutStyle = std::int64_t;
inline constexpr ZANDialogActionLayoutStyle ZANDialogActionLayoutStyleDialog = 0;
inline constexpr ZANDialogActionLayoutStyle ZANDialogActionLayoutStyleList = 1;

// A hairline's direction: 0 horizontal, 1 vertical.
using ZANDialogDividerDisposition = std::int64_t;
inline constexpr ZANDialogDividerDisposition ZANDialogDividerDispositionHorizontal = 0;
inline constexpr ZANDialogDividerDisposition ZANDialogDividerDispositionVertical = 1;

class ZANDialogView : public ZANMultiLineView {
 public:
  using Color = platform::ui::Color;
  using EdgeInsets = platform::ui::EdgeInsets;
  using Group = std::shared_ptr<const KRVColorGroup>;
  using LinkBlock = std::function<void(const std::string& url)>;

  // A card with its parts in place.
  static std::shared_ptr<ZANDialogView> make(platform::ui::Rect frame = {});
  ~ZANDialogView() override;

  static platform::ui::Font dialogTitleFont();
  static platform::ui::Font dialogBodyFont();
  static platform::ui::Font dialogButtonFont();
  // Dark text on white at 87 % and at 54 %.
  static Color dialogTitleColor();
  static Color dialogBodyColor();

  // Casts the card's shadow: set its elevation. It lies behind the contents, over the bounds.
  PVXShadowLayer& shadowLayer() const { return *shadowLayer_; }

  // --- Contents ---------------------------------------------------------------------------------
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::Label>& subtitleLabel() const { return subtitleLabel_; }
  // Shown when its current title is not empty; ticked = selected.
  const std::shared_ptr<ZANCheckboxButton>& checkboxButton() const { return checkboxButton_; }
  const std::shared_ptr<platform::ui::AttributedLabel>& attributedTextLabel() const { return attributedTextLabel_; }
  // Runs with the link's URL when a link is tapped; while set, the label offers no actions of its own.
  const LinkBlock& attributedTextLinkDidTapBlock() const { return attributedTextLinkDidTapBlock_; }
  void setAttributedTextLinkDidTapBlock(LinkBlock block) { attributedTextLinkDidTapBlock_ = std::move(block); }
  // Marks the characters of `range` as a link to `url`; a range at the not-found marker is ignored.
  void applyLink(const std::string& url, platform::ui::TextRange range);
  const std::vector<std::shared_ptr<platform::ui::View>>& justifiedViews() const { return justifiedViews_; }
  // Takes the previous views out of their superview and puts these into the scrolling body.
  void setJustifiedViews(std::vector<std::shared_ptr<platform::ui::View>> views);
  bool subtitleScrollable() const { return subtitleScrollable_; }
  // NO moves the subtitle into the fixed header under the title.
  void setSubtitleScrollable(bool scrollable);
  // The holder of the custom content.
  const std::shared_ptr<ZANDialogContentView>& extraContentView() const { return extraContentView_; }
  const EdgeInsets& extraContentViewInsets() const { return extraContentViewInsets_; }
  void setExtraContentViewInsets(const EdgeInsets& insets);
  // A background colour switches the coloured header band on.
  const std::shared_ptr<platform::ui::View>& headerBackgroundView() const { return headerBackgroundView_; }
  // A picture at the top, in place of the icon.
  const std::shared_ptr<platform::ui::ImageView>& titleBackgroundImageView() const { return titleBackgroundImageView_; }
  const EdgeInsets& titleBackgroundImageViewInsets() const { return titleBackgroundImageViewInsets_; }
  void setTitleBackgroundImageViewInsets(const EdgeInsets& insets) { titleBackgroundImageViewInsets_ = insets; }
  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }

  // --- Settings ---------------------------------------------------------------------------------
  double minimumActionButtonHeight() const { return minimumActionButtonHeight_; }
  void setMinimumActionButtonHeight(double height) { minimumActionButtonHeight_ = height; }
  platform::ui::ContentHorizontalAlignment actionButtonsContentHorizontalAlignment() const { return buttonsAlignment_; }
  void setActionButtonsContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment a) { buttonsAlignment_ = a; }
  // Stored and returned only.
  std::uint64_t numberOfHorizontallyAlignedButtons() const { return numberOfHorizontallyAlignedButtons_; }
  void setNumberOfHorizontallyAlignedButtons(std::uint64_t n) { numberOfHorizontallyAlignedButtons_ = n; }
  bool horizontalAlignmentForButtonsInLandscape() const { return horizontalAlignmentForButtonsInLandscape_; }
  void setHorizontalAlignmentForButtonsInLandscape(bool h) { horizontalAlignmentForButtonsInLandscape_ = h; }
  // YES: the width comes from the device class (288 or 416); NO: from the superview.
  bool fitDialogToContents() const { return fitDialogToContents_; }
  void setFitDialogToContents(bool fit) { fitDialogToContents_ = fit; }
  bool shouldWrapButtonsLabels() const { return shouldWrapButtonsLabels_; }
  void setShouldWrapButtonsLabels(bool wrap) { shouldWrapButtonsLabels_ = wrap; }
  double minimumWidth() const { return minimumWidth_; }
  void setMinimumWidth(double width) { minimumWidth_ = width; }
  bool shouldDrawButtonDividers() const { return shouldDrawButtonDividers_; }
  void setShouldDrawButtonDividers(bool draw) { shouldDrawButtonDividers_ = draw; }
  bool preferHorizontallyAlignedButtons() const { return preferHorizontallyAlignedButtons_; }
  void setPreferHorizontallyAlignedButtons(bool prefer) { preferHorizontallyAlignedButtons_ = prefer; }
  bool useFullWidthButtons() const { return useFullWidthButtons_; }
  void setUseFullWidthButtons(bool full) { useFullWidthButtons_ = full; }
  bool colorizeActionButtons() const { return colorizeActionButtons_; }
  void setColorizeActionButtons(bool colorize) { colorizeActionButtons_ = colorize; }
  const Group& actionButtonColorGroup() const { return actionButtonColorGroup_; }
  // Both button colours become the group's regular tone.
  void setActionButtonColorGroup(Group group);
  const std::optional<Color>& actionButtonTitleColor() const { return actionButtonTitleColor_; }
  // Clears the colour group.
  void setActionButtonTitleColor(std::optional<Color> color);
  const std::optional<Color>& actionButtonIconColor() const { return actionButtonIconColor_; }
  // Clears the colour group.
  void setActionButtonIconColor(std::optional<Color> color);
  double actionButtonOpacity() const { return actionButtonOpacity_; }
  // Also the alpha of every action's button.
  void setActionButtonOpacity(double opacity);
  ZANDialogActionLayoutStyle actionLayoutStyle() const { return actionLayoutStyle_; }
  // 0: buttons in one row when they fit, coloured, 36 high; else full-width rows 48 high. Meant to
  // be set before actions are added: existing buttons are not changed.
  void setActionLayoutStyle(ZANDialogActionLayoutStyle style);

  // --- Geometry ---------------------------------------------------------------------------------
  // The card's margins for the current layout style.
  EdgeInsets contentInsets() const;
  EdgeInsets edgeInsets() const override { return {}; }
  // The height of the fixed header (0 without a title).
  double headerHeight() const;
  double dialogWidth() const;
  // The card's size; the argument is not read.
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  void layoutSubviews() override;
  std::vector<ZANMultiLineViewItem> lines() const override;
  // Flashes the scroll indicators when the body is taller than its room.
  void flashScrollIndicators();
  void didTapCheckbox(platform::ui::Button& button);

  // --- Actions ----------------------------------------------------------------------------------
  void addTitle(const std::string& title, std::optional<platform::ui::UiImage> iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, platform::ui::AccessibilityTraits accessibilityTraits,
                const EdgeInsets& insets, bool showHorizontalDivider, std::function<void()> action);
  void addTitle(const std::string& title, std::optional<platform::ui::UiImage> iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, const EdgeInsets& insets, bool showHorizontalDivider,
                std::function<void()> action);
  // No icon, no insets, a horizontal divider only for the cancel style.
  void addTitle(const std::string& title, ZANDialogActionStyle style, const char* automationIdentifier,
                std::function<void()> action);
  void addButton(const std::shared_ptr<platform::ui::Button>& button, ZANDialogActionStyle style,
                 const EdgeInsets& insets, bool showHorizontalDivider, std::function<void()> action);
  void addButton(const std::shared_ptr<platform::ui::Button>& button, ZANDialogActionStyle style,
                 std::function<void()> action);
  // The actions in their current order (cancel moves with the arrangement).
  const std::vector<ZANDialogViewAction>& actions() const { return actions_; }

  void applyDialogButtonStyle(ZANDialogActionStyle style, platform::ui::Button& button, bool shouldWrapButtonLabels) const;
  // Styles a custom-type button for a card: font, wrapping, insets that centre one line in the
  // minimum height. Other buttons are left alone.
  static void applyDialogButtonStyle(ZANDialogActionStyle style, platform::ui::Button& button,
                                     bool shouldWrapButtonLabels, const EdgeInsets& insets, double minimumHeight,
                                     std::optional<Color> backgroundColor, ZANDialogActionLayoutStyle layoutStyle);
  static void applyDefaultDialogButtonStyle(ZANDialogActionStyle style, platform::ui::Button& button,
                                            bool shouldWrapButtonLabels, ZANDialogActionLayoutStyle layoutStyle);
  static void applyDefaultDialogButtonStyle(ZANDialogActionStyle style, platform::ui::Button& button,
                                            bool shouldWrapButtonLabels);
  static std::shared_ptr<platform::ui::View> dividerWithDisposition(ZANDialogDividerDisposition disposition,
                                                                    std::optional<Color> backgroundColor);

  // Whether the buttons stand in one row.
  bool shouldLayoutButtonsHorizontally() const;
  // The lines of the buttons, reordering a cancel action to the end of a stack or the start of a row.
  std::vector<ZANMultiLineViewItem> actionButtonLines(bool horizontal) const;
  void updateActionButtonSizes() const;
  void rearrangeButtonsInViewHierarchyIfNeeded();
  void updateButtonColors();
  void actionButtonDidTap(platform::ui::Control& sender);

  // --- Accessibility ----------------------------------------------------------------------------
  bool isAccessibilityElement() const override { return false; }
  std::optional<std::vector<std::shared_ptr<platform::ui::Accessible>>> accessibilityElements() const override;
  // The title when it has a label, else the subtitle when it has one, else the first action's
  // button, else the card.
  std::shared_ptr<platform::ui::Accessible> accessibilityElementForVoiceOverPresentation();

 protected:
  // The parts and defaults; a subclass's make() runs assembleSubviews() once the card is held by a
  // shared pointer, as the parts go into its tree.
  explicit ZANDialogView(platform::ui::Rect frame);
  void assembleSubviews();

 private:
  class Relay;
  // A button's measured size for a width, kept while nothing that changes it changes, so that
  // adding an action does not measure every earlier button again.
  struct MeasuredButton {
    double width = 0;
    std::string title;
    std::string fontName;
    double fontSize = 0;
    int numberOfLines = 1;
    platform::ui::EdgeInsets contentInsets;
    platform::ui::Size imageSize;
    platform::ui::Size size;
    bool operator==(const MeasuredButton& other) const;  // everything but `size`
  };

  void addVerticalSpacing(std::vector<ZANMultiLineViewItem>& lines) const;
  void addCenteredView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<platform::ui::View>& view,
                       const EdgeInsets& insets) const;
  void addInsetStretchyView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<platform::ui::View>& view) const;
  void addInsetView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<platform::ui::View>& view) const;
  static void addStretchyView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<platform::ui::View>& view);
  void addExtraContentLines(std::vector<ZANMultiLineViewItem>& lines) const;
  void rebuildAccessibilityOrder(bool horizontal);
  void placeDividers(bool horizontal);
  platform::ui::Size measuredButtonSize(platform::ui::Button& button, double width) const;

  std::shared_ptr<Relay> relay_;
  std::shared_ptr<PVXShadowLayer> shadowLayer_;
  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  std::shared_ptr<platform::ui::View> headerBackgroundView_;
  std::shared_ptr<platform::ui::ImageView> titleBackgroundImageView_;
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::Label> subtitleLabel_;
  std::shared_ptr<platform::ui::AttributedLabel> attributedTextLabel_;
  std::shared_ptr<ZANCheckboxButton> checkboxButton_;
  std::shared_ptr<ZANDialogContentView> extraContentView_;

  LinkBlock attributedTextLinkDidTapBlock_;
  double minimumActionButtonHeight_ = 48.0;
  platform::ui::ContentHorizontalAlignment buttonsAlignment_ = platform::ui::ContentHorizontalAlignment::Center;
  std::vector<std::shared_ptr<platform::ui::View>> justifiedViews_;
  bool subtitleScrollable_ = true;
  EdgeInsets extraContentViewInsets_{8, 24, 0, 24};
  EdgeInsets titleBackgroundImageViewInsets_{24, 24, 16, 24};
  std::uint64_t numberOfHorizontallyAlignedButtons_ = 0;
  bool horizontalAlignmentForButtonsInLandscape_ = false;
  bool fitDialogToContents_ = true;
  bool shouldWrapButtonsLabels_ = false;
  double minimumWidth_ = 0;
  bool shouldDrawButtonDividers_ = false;
  bool preferHorizontallyAlignedButtons_ = false;
  bool useFullWidthButtons_ = true;
  bool colorizeActionButtons_ = false;
  Group actionButtonColorGroup_;
  std::optional<Color> actionButtonTitleColor_;
  std::optional<Color> actionButtonIconColor_;
  double actionButtonOpacity_ = 1.0;
  ZANDialogActionLayoutStyle actionLayoutStyle_ = ZANDialogActionLayoutStyleDialog;

  // Reordered by every pass that builds the lines (the cancel action follows the arrangement).
  mutable std::vector<ZANDialogViewAction> actions_;
  mutable std::unordered_map<const platform::ui::Button*, MeasuredButton> measured_;
  bool showActionImages_ = true;
  std::vector<std::shared_ptr<platform::ui::Accessible>> accessibilityElementsInOrder_;
};
