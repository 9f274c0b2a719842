// The row of an action in the side view's profile list ("Add account", "Manage accounts"): an
// optional picture 24 points from the leading edge and one line of text after it.
//
// Main thread only. Make it with make().
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "uikit/Panel/SideView/ZANSideViewCell.h"

class ZANSideViewTextCell : public ZANSideViewCell {
 public:
  static std::shared_ptr<ZANSideViewTextCell> make(platform::ui::Rect frame = {});
  using ZANSideViewCell::ZANSideViewCell;

  std::optional<std::string> title() const { return textLabel_->text(); }
  void setTitle(std::optional<std::string> title) { textLabel_->setText(std::move(title)); }
  const std::optional<platform::ui::UiImage>& image() const { return imageView_->image(); }
  // Nothing hides the picture and the text moves to the leading edge.
  void setImage(std::optional<platform::ui::UiImage> image);

  void layoutSubviews() override;

  bool isAccessibilityElement() const override { return true; }
  platform::ui::AccessibilityTraits accessibilityTraits() const override { return platform::ui::kAccessibilityTraitButton; }
  std::optional<std::string> accessibilityLabel() const override { return textLabel_->text(); }

  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }

 protected:
  void setUp() override;

 private:
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::Label> textLabel_;
};
