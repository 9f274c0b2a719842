// The band at the top of the side view while nobody is signed in: one flat button with the account
// picture and "Sign in" on the colour group's regular tone (the brand blue by default).
//
// Main thread only. Make it with make().
#pragma once

#include <memory>

#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Panel/SideViewContent/ZANSideViewSignInButton.h"

inline constexpr const char* kZANSignInButtonAccessiblityIdentifier = "ZANSignInButtonAccessiblityIdentifier";

class ZANSideViewSignInHeader : public platform::ui::View {
 public:
  // Null: the brand blue group.
  static std::shared_ptr<ZANSideViewSignInHeader> make(platform::ui::Rect frame = {},
                                                       std::shared_ptr<const KRVColorGroup> colorGroup = nullptr);
  ZANSideViewSignInHeader(platform::ui::Rect frame, std::shared_ptr<const KRVColorGroup> colorGroup);

  const std::shared_ptr<ZANSideViewSignInButton>& signInButton() const { return signInButton_; }
  void setSignInButton(std::shared_ptr<ZANSideViewSignInButton> button) { signInButton_ = std::move(button); }

  // The button fills the header.
  void layoutSubviews() override;

 private:
  void setUp();

  std::shared_ptr<const KRVColorGroup> colorGroup_;
  std::shared_ptr<ZANSideViewSignInButton> signInButton_;
};
