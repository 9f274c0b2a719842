// The side view's menu items. The side view reads items only through ZANSideViewItemProtocol, so a
// host may hand in objects of its own classes; ZANSideViewItem is the plain value object that adopts
// it. An item names the layout source of its row; the shared default serves every item that brings
// none.
//
// Main thread only. Items are held by std::shared_ptr; views and images are held strongly.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/text/text_attributes.h"
#include "platform/ui/view/view.h"
#include "uikit/Panel/SideView/ZANSideViewItemLayoutSource.h"

// What the side view asks of an item. Title and icon are required; the others are optional and
// answer nothing (nullopt, nullptr) by default, which the side view treats as "none".
// `layoutSource` alone tells "not answered" (nullopt: the shared default applies) from "answered
// nothing" (a null pointer: the row has no layout source).
class ZANSideViewItemProtocol {
 public:
  virtual ~ZANSideViewItemProtocol() = default;
  virtual std::optional<std::string> title() const = 0;
  // Decides the title's left edge.
  virtual std::optional<platform::ui::UiImage> icon() const = 0;
  // Nothing: truncate at the tail.
  virtual std::optional<platform::ui::LineBreakMode> lineBreakMode() const { return std::nullopt; }
  // Shown while the row is selected or highlighted.
  virtual std::optional<platform::ui::UiImage> selectedIcon() const { return std::nullopt; }
  virtual std::optional<platform::ui::Color> textColor() const { return std::nullopt; }
  virtual std::optional<platform::ui::Color> selectedTextColor() const { return std::nullopt; }
  // Shown at the right end of the row, at its current size.
  virtual std::shared_ptr<platform::ui::View> accessoryView() const { return nullptr; }
  // A second line under the title.
  virtual std::optional<std::string> subtitle() const { return std::nullopt; }
  virtual std::shared_ptr<platform::ui::View> backgroundView() const { return nullptr; }
  virtual std::shared_ptr<platform::ui::View> selectedBackgroundView() const { return nullptr; }
  virtual std::optional<std::shared_ptr<ZANSideViewItemLayoutSourceProtocol>> layoutSource() const {
    return std::nullopt;
  }
  virtual std::optional<std::string> accessibilityLabel() const { return std::nullopt; }
  virtual std::optional<std::string> accessibilityIdentifier() const { return std::nullopt; }
};

class ZANSideViewItem : public ZANSideViewItemProtocol {
 public:
  ZANSideViewItem() : ZANSideViewItem(std::nullopt, std::nullopt) {}
  ZANSideViewItem(std::optional<std::string> title, std::optional<platform::ui::UiImage> icon)
      : ZANSideViewItem(std::move(title), std::move(icon), std::nullopt) {}
  // The layout source starts as the shared default.
  ZANSideViewItem(std::optional<std::string> title, std::optional<platform::ui::UiImage> icon,
                  std::optional<platform::ui::UiImage> selectedIcon);

  // New items of class T (ZANSideViewItem or a subclass with the same constructors).
  template <class T = ZANSideViewItem>
  static std::shared_ptr<T> sideViewItemWithTitle(std::optional<std::string> title,
                                                  std::optional<platform::ui::UiImage> icon,
                                                  std::optional<platform::ui::UiImage> selectedIcon = std::nullopt) {
    return std::make_shared<T>(std::move(title), std::move(icon), std::move(selectedIcon));
  }

  // The item's own layout source when it answers one (even a null one); the shared default for an
  // item that does not answer and for no item.
  static std::shared_ptr<ZANSideViewItemLayoutSourceProtocol> layoutSourceForItem(const ZANSideViewItemProtocol* item);

  std::optional<std::string> title() const override { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  std::optional<platform::ui::UiImage> icon() const override { return icon_; }
  void setIcon(std::optional<platform::ui::UiImage> icon) { icon_ = std::move(icon); }
  std::optional<platform::ui::LineBreakMode> lineBreakMode() const override { return lineBreakMode_; }
  void setLineBreakMode(std::optional<platform::ui::LineBreakMode> mode) { lineBreakMode_ = mode; }
  std::optional<platform::ui::UiImage> selectedIcon() const override { return selectedIcon_; }
  void setSelectedIcon(std::optional<platform::ui::UiImage> icon) { selectedIcon_ = std::move(icon); }
  std::optional<platform::ui::Color> textColor() const override { return textColor_; }
  void setTextColor(std::optional<platform::ui::Color> color) { textColor_ = color; }
  std::optional<platform::ui::Color> selectedTextColor() const override { return selectedTextColor_; }
  void setSelectedTextColor(std::optional<platform::ui::Color> color) { selectedTextColor_ = color; }
  std::shared_ptr<platform::ui::View> accessoryView() const override { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<platform::ui::View> view) { accessoryView_ = std::move(view); }
  std::optional<std::string> subtitle() const override { return subtitle_; }
  void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }
  std::shared_ptr<platform::ui::View> backgroundView() const override { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<platform::ui::View> view) { backgroundView_ = std::move(view); }
  std::shared_ptr<platform::ui::View> selectedBackgroundView() const override { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<platform::ui::View> view) { selectedBackgroundView_ = std::move(view); }
  // Always answered: this class's items have a layout source unless one sets it to null.
  std::optional<std::shared_ptr<ZANSideViewItemLayoutSourceProtocol>> layoutSource() const override {
    return std::shared_ptr<ZANSideViewItemLayoutSourceProtocol>(layoutSource_);
  }
  void setLayoutSource(std::shared_ptr<ZANSideViewItemLayoutSource> source) { layoutSource_ = std::move(source); }
  std::optional<std::string> accessibilityLabel() const override { return accessibilityLabel_; }
  void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
  std::optional<std::string> accessibilityIdentifier() const override { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }

 private:
  std::optional<std::string> title_;
  std::optional<platform::ui::UiImage> icon_;
  std::optional<platform::ui::LineBreakMode> lineBreakMode_;
  std::optional<platform::ui::UiImage> selectedIcon_;
  std::optional<platform::ui::Color> textColor_;
  std::optional<platform::ui::Color> selectedTextColor_;
  std::shared_ptr<platform::ui::View> accessoryView_;
  std::optional<std::string> subtitle_;
  std::shared_ptr<platform::ui::View> backgroundView_;
  std::shared_ptr<platform::ui::View> selectedBackgroundView_;
  std::shared_ptr<ZANSideViewItemLayoutSource> layoutSource_;
  std::optional<std::string> accessibilityLabel_;
  std::optional<std::string> accessibilityIdentifier_;
};
