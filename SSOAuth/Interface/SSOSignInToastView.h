// The view of a sign-in toast: a control in the message's background colour that fills the view
// and dismisses the toast when tapped, the account's round 40-point picture at the leading edge,
// the full name over the e-mail beside it. The view follows profile updates while it is shown: an
// update for an account equal to the shown one brings the new picture, name and e-mail.
//
// On a tablet the toast is as wide as its texts need (plus the picture and margins), from 288 to
// 568 points; on a phone the HUD overlay fits it to the screen. It is always 72 points high. While
// the screen reader runs the toast stays until dismissed.
//
// Main thread only. Made with make() by the HUD manager; it observes profile updates from creation
// until it is destroyed.
#pragma once

#include <memory>

#include "SSOAuth/SSOIdentity.h"
#include "platform/base/notification_center.h"
#include "platform/ui/control/control.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "uikit/HUD/ZANHUDMessageView.h"

class SSOSignInToastView : public ZANHUDMessageView {
 public:
  static constexpr double kHeight = 72;
  static constexpr double kTabletMinimumWidth = 288;
  static constexpr double kTabletMaximumWidth = 568;

  static std::shared_ptr<SSOSignInToastView> make(std::shared_ptr<ZANHUDMessage> message,
                                                  ZANHUDDismissHandler dismissHandler);
  SSOSignInToastView(std::shared_ptr<ZANHUDMessage> message, ZANHUDDismissHandler dismissHandler);
  ~SSOSignInToastView() override;

  const std::shared_ptr<platform::ui::Control>& containerView() const { return containerView_; }
  const std::shared_ptr<platform::ui::ImageView>& avatarView() const { return avatarView_; }
  const std::shared_ptr<platform::ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<platform::ui::Label>& emailLabel() const { return emailLabel_; }
  // The account shown; replaced by the equal account of a profile update.
  const std::shared_ptr<SSOIdentityPrivate>& identity() const { return identity_; }

  // 288 and 568 on a tablet; 0 and no limit on a phone.
  double minimumWidth() const override;
  double maximumWidth() const override;
  bool shouldWaitForDismissalDuringVoiceover() const override { return true; }
  // 72 high; on a tablet as wide as the texts need, on a phone no width of its own.
  platform::ui::Size intrinsicContentSize() const override;
  void layoutSubviews() override;

  // A tap on the toast: dismissed as the user's doing, with no action.
  void handleBackgroundTapped();
  // A profile update for an account equal to the shown one shows its picture and texts.
  void profileDidUpdate(const platform::Notification& notification);

 private:
  void buildViews();
  void showIdentityTexts();

  std::shared_ptr<platform::ui::Control> containerView_;
  std::shared_ptr<platform::ui::ImageView> avatarView_;
  std::shared_ptr<platform::ui::Label> nameLabel_;
  std::shared_ptr<platform::ui::Label> emailLabel_;
  std::shared_ptr<SSOIdentityPrivate> identity_;
  platform::NotificationCenter::ObserverToken profileObserver_;
};
