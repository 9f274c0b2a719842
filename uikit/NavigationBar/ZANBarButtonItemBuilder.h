// The button bar's standard delegate: a flat ink button (ZANButtonBarButton) for each item, styled
// from the item and inset by its place in the bar (and by a kit item's own layout insets), or the
// item's own custom view, which it first
// takes out of the item (leaving an empty placeholder) so that no platform bar shows it too.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/geometry/color.h"
#include "uikit/NavigationBar/ZANButtonBar.h"
#include "uikit/NavigationBar/ZANButtonBarButton.h"

// Content insets of a titled button, and of an image button before its place in the bar counts.
inline constexpr platform::ui::EdgeInsets kTextOnlyButtonInset{0, 24, 0, 24};
inline constexpr platform::ui::EdgeInsets kImageOnlyButtonInset{0, 12, 0, 12};

// The custom view a button bar took from an item, kept with the item.
std::shared_ptr<platform::ui::View> zanheader_customView(const platform::ui::BarButtonItem& item);
void zanheader_setCustomView(platform::ui::BarButtonItem& item, std::shared_ptr<platform::ui::View> view);

class ZANBarButtonItemBuilder : public ZANButtonBarDelegate {
 public:
  using BarButtonItem = platform::ui::BarButtonItem;
  using Color = platform::ui::Color;

  std::shared_ptr<platform::ui::View> buttonBar(ZANButtonBar& buttonBar, const std::shared_ptr<BarButtonItem>& item,
                                                ZANButtonBarLayoutHints layoutHints) override;
  // Moves the item's custom view (unless it is already a placeholder) into zanheader_customView.
  void transferCustomViewOwnershipForBarButtonItem(BarButtonItem& item);
  void updateTextColorForButton(KRVButton& button) const;
  void updateUnderlyingColorForButton(KRVButton& button) const;
  // The item's appearance per state (normal, highlighted, disabled): its title with the state's
  // text attributes when it has some, and its background image for the state and metrics.
  // The button bar applies them again when the item's title changes.
  static void updateButton(KRVButton& button, const BarButtonItem& item, platform::ui::BarMetrics barMetrics);
  static void updateButton(KRVButton& button, const BarButtonItem& item, platform::ui::ControlState state,
                           platform::ui::BarMetrics barMetrics);

  // Stored only: existing buttons keep their colours until their bar reloads.
  const std::optional<Color>& buttonTitleColor() const { return buttonTitleColor_; }
  void setButtonTitleColor(std::optional<Color> color) { buttonTitleColor_ = std::move(color); }
  const std::optional<Color>& buttonUnderlyingColor() const { return buttonUnderlyingColor_; }
  void setButtonUnderlyingColor(std::optional<Color> color) { buttonUnderlyingColor_ = std::move(color); }

 private:
  std::optional<Color> buttonTitleColor_;
  std::optional<Color> buttonUnderlyingColor_;
};
