// The side view's row for a profile in the profile list: a small round avatar and the e-mail
// address. A row of height 0 (the side view gives the selected profile's row no height) drops out
// of accessibility.
//
// Main thread only. Make it with make().
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text/label.h"
#include "uikit/Panel/SideView/ZANSideViewAvatarView.h"
#include "uikit/Panel/SideView/ZANSideViewCell.h"

inline constexpr const char* kZANSideViewProfileCellReuseIdentifier = "ZANProfileCellReuseID";
inline constexpr const char* kZANSideViewProfileAvatarAccessiblityIdentifier =
    "ZANSideViewProfileAvatarAccessiblityIdentifier";
inline constexpr const char* kZANSideViewProfileEmailAccessiblityIdentifier =
    "ZANSideViewProfileEmailAccessiblityIdentifier";

class ZANSideViewProfileCell : public ZANSideViewCell {
 public:
  static std::shared_ptr<ZANSideViewProfileCell> make(platform::ui::Rect frame = {});
  using ZANSideViewCell::ZANSideViewCell;

  std::optional<std::string> email() const { return emailLabel_->text(); }
  void setEmail(std::optional<std::string> email);
  const std::optional<platform::ui::UiImage>& profileImage() const { return avatarView_->avatarImage(); }
  // Fades the new picture in.
  void setProfileImage(std::optional<platform::ui::UiImage> image) { avatarView_->setAvatarImage(std::move(image)); }

  // Below the single-precision epsilon of height.
  bool shouldHideFromAccessibility() const;

  void prepareForReuse() override;
  void layoutSubviews() override;

  bool isAccessibilityElement() const override { return !shouldHideFromAccessibility(); }
  bool accessibilityElementsHidden() const override { return shouldHideFromAccessibility(); }
  platform::ui::AccessibilityTraits accessibilityTraits() const override { return platform::ui::kAccessibilityTraitButton; }
  std::optional<std::string> accessibilityLabel() const override { return emailLabel_->text(); }
  std::optional<std::string> accessibilityHint() const override;

  const std::shared_ptr<ZANSideViewAvatarView>& avatarView() const { return avatarView_; }
  const std::shared_ptr<platform::ui::Label>& emailLabel() const { return emailLabel_; }

 protected:
  void setUp() override;

 private:
  std::shared_ptr<ZANSideViewAvatarView> avatarView_;
  std::shared_ptr<platform::ui::Label> emailLabel_;
};
