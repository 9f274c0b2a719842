// The side view's row for a menu item (ZANSideViewItemProtocol): icon, title, an optional subtitle
// and the item's own accessory view, placed by the item's layout source. Selected, the row shows
// the item's selected backdrop (grey by default) and its highlighted icon and title colour;
// highlighted alone it changes only the icon and the title.
//
// Main thread only. Make it with make(). The subtitle label exists only while the shown item has a
// non-empty subtitle. The accessory view belongs to the item and may be shared with other rows: the
// cell takes it out of its content view on reuse only while it is still there.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "uikit/Panel/SideView/ZANSideViewCell.h"
#include "uikit/Panel/SideView/ZANSideViewItem.h"

inline constexpr const char* kZANSideViewItemCellReuseIdentifier = "ZANItemCell";

class ZANSideViewItemCell : public ZANSideViewCell {
 public:
  static std::shared_ptr<ZANSideViewItemCell> make(platform::ui::Rect frame = {});
  using ZANSideViewCell::ZANSideViewCell;

  const std::shared_ptr<ZANSideViewItemProtocol>& item() const { return item_; }
  // Stores the item without showing it.
  void setItem(std::shared_ptr<ZANSideViewItemProtocol> item) { item_ = std::move(item); }
  // Stores the item and shows it.
  void updateCellWithItem(std::shared_ptr<ZANSideViewItemProtocol> item);
  // Nothing: truncate at the tail.
  void setLineBreakMode(std::optional<platform::ui::LineBreakMode> mode);

  // A new view filling its superview in the panel's selected grey.
  static std::shared_ptr<platform::ui::View> defaultSelectedBackgroundView();

  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  bool isAccessibilityElement() const override { return true; }
  platform::ui::AccessibilityTraits accessibilityTraits() const override;
  std::optional<std::string> accessibilityValue() const override;
  std::optional<std::string> accessibilityLabel() const override;

  // What tests and the side view read.
  const std::shared_ptr<platform::ui::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  // Null while the item has no subtitle.
  const std::shared_ptr<platform::ui::Label>& subtitleLabel() const { return subtitleLabel_; }
  const std::shared_ptr<platform::ui::View>& accessoryView() const { return accessoryView_; }

 protected:
  void setUp() override;

 private:
  void updateHighlightedState();
  void removeAccessoryView();
  void showSubtitle(const std::optional<std::string>& subtitle);

  std::shared_ptr<ZANSideViewItemProtocol> item_;
  std::shared_ptr<platform::ui::ImageView> iconView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::Label> subtitleLabel_;
  std::shared_ptr<platform::ui::View> accessoryView_;
  std::shared_ptr<platform::ui::View> currentBackgroundView_;
  std::shared_ptr<platform::ui::View> currentSelectedBackgroundView_;
  std::optional<std::string> storedAccessibilityLabel_;
};
