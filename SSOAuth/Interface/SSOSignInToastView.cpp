/*
 * The toast's view is built in two steps: make() constructs it, then buildViews() adds the
 * full-size tap control, the round avatar and two one-line labels, and registers the
 * profile-update observer that the destructor removes. Both callbacks reach the view through a
 * weak pointer, so neither keeps it alive. layoutSubviews places everything from fixed margins.
 * intrinsicContentSize gives the tablet width from the labels' widths, and profileDidUpdate
 * refreshes the picture and texts and asks for both to be redone.
 */
#include "SSOAuth/Interface/SSOSignInToastView.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "SSOAuth/Interface/SSOSignInToast.h"
#include "SSOAuth/SSOProfileSource.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Rect;
using platform::ui::Size;

namespace {

// The margin and the avatar side drive every position in layoutSubviews.
constexpr double kMargin = 16;
constexpr double kAvatarSide = 40;
// The picture and the margins on either side of it.
constexpr double kTextInset = kMargin + kAvatarSide + kMargin;

}  // namespace

std::shared_ptr<SSOSignInToastView> SSOSignInToastView::make(std::shared_ptr<ZANHUDMessage> message,
                                                             ZANHUDDismissHandler dismissHandler) {
  auto view = std::make_shared<SSOSignInToastView>(std::move(message), std::move(dismissHandler));
  // buildViews calls shared_from_this, which works only once a shared_ptr owns the object. That is
  // after make_shared returns, so it cannot run in the constructor.
  view->buildViews();
  return view;
}

SSOSignInToastView::SSOSignInToastView(std::shared_ptr<ZANHUDMessage> message, ZANHUDDismissHandler dismissHandler)
    : ZANHUDMessageView(std::move(message), std::move(dismissHandler)) {}

SSOSignInToastView::~SSOSignInToastView() {
  // The token is set only by buildViews. A view built without make() has nothing to remove.
  if (profileObserver_) platform::NotificationCenter::defaultCenter().removeObserver(profileObserver_);
}

void SSOSignInToastView::buildViews() {
  // This is null when the message is not an SSOSignInToast. The view then has no avatar, no
  // identity and empty labels.
  const auto toast = std::dynamic_pointer_cast<SSOSignInToast>(message());

  containerView_ = std::make_shared<platform::ui::Control>();
  containerView_->setBackgroundColor(message() ? message()->backgroundColor() : std::nullopt);
  addSubview(containerView_);

  avatarView_ = std::make_shared<platform::ui::ImageView>(toast ? toast->avatar() : std::nullopt);
  avatarView_->setClipsToBounds(true);
  // Half the side on a 40-point square makes a circle. Clipping is needed so the image is cut to
  // it.
  avatarView_->layer()->setCornerRadius(kAvatarSide / 2);
  addSubview(avatarView_);
  // The view keeps its own reference, which profileDidUpdate may swap for the updated object.
  identity_ = toast ? toast->identity() : nullptr;

  nameLabel_ = std::make_shared<platform::ui::Label>();
  nameLabel_->setTextColor(platform::ui::Color::white(1, static_cast<float>(0.87)));
  nameLabel_->setFont(ZANTypography::subheadFont());
  nameLabel_->setNumberOfLines(1);
  emailLabel_ = std::make_shared<platform::ui::Label>();
  emailLabel_->setTextColor(platform::ui::Color::white(1, static_cast<float>(0.54)));
  emailLabel_->setFont(ZANTypography::body1Font());
  emailLabel_->setNumberOfLines(1);
  // Text alignment is mirrored only when this view lays out right to left.
  if (zan_shouldRelayoutSubviewsForRTL(*this)) {
    ZANAlignTextForRTLInView(*nameLabel_);
    ZANAlignTextForRTLInView(*emailLabel_);
  }
  // The texts are set before the labels join the hierarchy, so their first measurement already has
  // content.
  showIdentityTexts();
  addSubview(nameLabel_);
  addSubview(emailLabel_);

  // Captured weakly so the control's target and the notification block do not keep the view alive
  // after the HUD drops it.
  std::weak_ptr<SSOSignInToastView> weak = std::static_pointer_cast<SSOSignInToastView>(shared_from_this());
  containerView_->addTarget(
      shared_from_this(),
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto view = weak.lock()) view->handleBackgroundTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  profileObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kSSOProfileSourceProfileDidUpdate, nullptr, nullptr, [weak](const platform::Notification& notification) {
        if (auto view = weak.lock()) view->profileDidUpdate(notification);
      });
}

void SSOSignInToastView::showIdentityTexts() {
  nameLabel_->setText(identity_ ? identity_->userFullName() : std::nullopt);
  emailLabel_->setText(identity_ ? identity_->userEmail() : std::nullopt);
}

double SSOSignInToastView::minimumWidth() const { return ZANIsPad() ? kTabletMinimumWidth : 0; }

double SSOSignInToastView::maximumWidth() const {
  return ZANIsPad() ? kTabletMaximumWidth : std::numeric_limits<double>::max();
}

Size SSOSignInToastView::intrinsicContentSize() const {
  // On a phone the overlay gives the toast the screen's width; a width wish of "no limit" would
  // only unsettle the layout's arithmetic.
  if (!ZANIsPad()) return {platform::ui::kNoIntrinsicMetric, kHeight};
  // Example: the widest text is 300. Then 300 + 72 + 16 = 388 fits between 288 and 568. A widest
  // text of 150 gives 238 and is raised to 288. A widest text of 600 gives 688 and is cut to 568.
  const double texts = std::max(nameLabel_->intrinsicContentSize().width, emailLabel_->intrinsicContentSize().width);
  return {std::clamp(texts + kTextInset + kMargin, kTabletMinimumWidth, kTabletMaximumWidth), kHeight};
}

void SSOSignInToastView::layoutSubviews() {
  // The base layout runs first; the frames below override whatever it set on these subviews.
  ZANHUDMessageView::layoutSubviews();
  if (ZANIsPad()) containerView_->layer()->setCornerRadius(2);
  // sizeToFit supplies the heights that the frames below reuse. The widths are replaced.
  nameLabel_->sizeToFit();
  emailLabel_->sizeToFit();
  const Rect bounds = this->bounds();
  containerView_->setFrame(bounds);
  avatarView_->setFrame({kMargin, kMargin, kAvatarSide, kAvatarSide});
  const double textX = avatarView_->frame().maxX() + kMargin;
  // The text spans from x 72 to a trailing margin of 16. A 388-wide toast leaves 388 − 16 − 72 =
  // 300, the same width its intrinsic size allowed for the texts.
  const double textWidth = bounds.width() - kMargin - textX;
  nameLabel_->setFrame({textX, kMargin, textWidth, nameLabel_->frame().height()});
  const double emailHeight = emailLabel_->frame().height();
  // The name's top lines up with the avatar's top at 16. The e-mail's bottom lines up with the
  // avatar's bottom at 56.
  emailLabel_->setFrame({textX, avatarView_->frame().maxY() - emailHeight, textWidth, emailHeight});
  // Skipped when the object is a subclass of SSOSignInToastView.
  if (typeid(*this) == typeid(SSOSignInToastView)) zan_relayoutSubviewsForRTL(*this);
}

void SSOSignInToastView::handleBackgroundTapped() { dismissWithAction(nullptr, true); }

void SSOSignInToastView::profileDidUpdate(const platform::Notification& notification) {
  const auto* updated =
      platform::infoValue<std::shared_ptr<SSOIdentityPrivate>>(notification.userInfo, kSSOProfileSourceIdentityKey);
  // Ignored when the update carries no identity or a null one, when this view shows no account, or
  // when the accounts are not equal.
  if (!updated || !*updated || !identity_ || !identity_->isEqual(*updated)) return;
  // The newer object is kept, so the names and later comparisons use it.
  identity_ = *updated;
  const auto* profile = platform::infoValue<SSOProfilePtr>(notification.userInfo, kSSOProfileSourceNewProfileKey);
  // A missing profile is passed as null. An empty result falls back to the placeholder, and if
  // that is empty too the avatar is cleared.
  SSOImage picture = SSOProfileSource::imageForProfile(profile ? *profile : nullptr);
  if (!picture) picture = SSOProfileSource::defaultSizePlaceholderProfileImage();
  avatarView_->setImage(picture ? std::optional<platform::ui::UiImage>(platform::ui::UiImage(std::move(picture)))
                                : std::nullopt);
  showIdentityTexts();
  // New texts can change the label heights and the tablet width, so both the layout and the
  // intrinsic size are invalidated.
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}
