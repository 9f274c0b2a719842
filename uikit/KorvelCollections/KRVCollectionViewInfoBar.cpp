// The information bar: its views, styles, and the slide in and out of its background view.
#include "uikit/KorvelCollections/KRVCollectionViewInfoBar.h"

#include <algorithm>

#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/KorvelCollections/ZANResourcesKorvelCollections.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::AffineTransform;
using platform::ui::Color;

namespace {

// This duration is used only when a show or dismissal is animated. Unanimated calls pass 0 and
// still run the same completion block.
constexpr double kSlideDuration = 0.3;  // seconds
constexpr double kTitleSideInset = 16;  // points

// A tone the group lacks falls back to opaque white instead of no colour.
Color groupColor(const std::shared_ptr<const KRVColorGroup>& group, std::int64_t tone) {
  return group->colorWithTone(tone).value_or(Color::white(1));
}

}  // namespace

// Creation takes two steps because install() needs shared_from_this() for the weak pointer in the
// tap handler, and that cannot work inside the constructor. The constructor is private, so make()
// is the only way to get a bar that is set up.
std::shared_ptr<KRVCollectionViewInfoBar> KRVCollectionViewInfoBar::make(platform::ui::Rect frame) {
  std::shared_ptr<KRVCollectionViewInfoBar> bar(new KRVCollectionViewInfoBar(frame));
  bar->install();
  return bar;
}

KRVCollectionViewInfoBar::KRVCollectionViewInfoBar(platform::ui::Rect frame) : CollectionReusableView(frame) {}

KRVCollectionViewInfoBar::~KRVCollectionViewInfoBar() { cancelAutoDismissal(); }

void KRVCollectionViewInfoBar::install() {
  setBackgroundColor(Color::clear());
  // The bar takes no touches until a show's completion turns interaction on according to
  // allowsTap_.
  setUserInteractionEnabled(false);
  const platform::ui::Rect area{{0, 0}, bounds().size};
  backgroundView_ = std::make_shared<platform::ui::View>(area);
  backgroundView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  // isVisible reads this hidden flag, not the transform. setKind later moves the view outside the
  // slot.
  backgroundView_->setHidden(true);
  titleLabel_ = std::make_shared<platform::ui::Label>(
      platform::ui::Rect{kTitleSideInset, 0, area.width() - 2 * kTitleSideInset, area.height()});
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
  titleLabel_->setFont(ZANTypography::body1Font());
  titleLabel_->setTextColor(groupColor(KRVColorGroup::whiteColors(), 5));
  titleLabel_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  backgroundView_->addSubview(titleLabel_);
  addSubview(backgroundView_);
  std::weak_ptr<KRVCollectionViewInfoBar> weakSelf =
      std::static_pointer_cast<KRVCollectionViewInfoBar>(shared_from_this());
  auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
  // The handler holds only a weak pointer. The bar owns the background view, which owns the
  // recognizer and this closure, so a strong pointer would keep the bar alive forever.
  tap->addTarget(nullptr, [weakSelf](platform::ui::GestureRecognizer&) {
    if (auto self = weakSelf.lock()) self->handleTapGesture();
  });
  backgroundView_->addGestureRecognizer(tap);
}

void KRVCollectionViewInfoBar::setShouldApplyBackgroundViewShadow(bool apply) {
  shouldApplyShadow_ = apply;
  if (apply) applyShadow();
}

void KRVCollectionViewInfoBar::applyShadow() {
  auto& layer = *backgroundView_->layer();
  layer.setShadowColor(Color::black());
  layer.setShadowOpacity(0.4);
  layer.setShadowOffset({0, 1});
  // The shadow path follows the bounds at this moment, which is why layoutSubviews applies the
  // shadow again after each resize while the flag is on.
  layer.setShadowPath(platform::ui::Path::rect(backgroundView_->bounds()));
}

void KRVCollectionViewInfoBar::setBackgroundViewColor(std::optional<Color> color) {
  backgroundViewColor_ = color;
  backgroundView_->setBackgroundColor(color);
}

void KRVCollectionViewInfoBar::setMessage(std::optional<std::string> message) {
  message_ = message;
  titleLabel_->setText(std::move(message));
}

void KRVCollectionViewInfoBar::setTextAlignment(platform::ui::TextAlignment alignment) {
  textAlignment_ = alignment;
  titleLabel_->setTextAlignment(alignment);
}

void KRVCollectionViewInfoBar::setStyle(KRVCollectionViewInfoBarStyle style) {
  style_ = style;
  // The action style sets an auto-dismissal of 0, so it stays until dismissed. The notice style
  // dismisses itself 1 second after showing. Accessibility is set only in the action branch.
  if (style == KRVCollectionViewInfoBarStyleAction) {
    setAllowsTap(true);
    setShouldApplyBackgroundViewShadow(true);
    setTextAlignment(platform::ui::TextAlignment::Center);
    setBackgroundViewColor(groupColor(KRVColorGroup::whiteColors(), 5));
    titleLabel_->setTextColor(groupColor(KRVColorGroup::zantorRedColors(), 5));
    setAutoDismissAfterDuration(0);
    backgroundView_->setAlpha(1.0);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(platform::ui::kAccessibilityTraitButton);
    setAccessibilityLabel(ZANResourcesKorvelCollections::korvelCollectionsDeleteButtonString());
  } else if (style == KRVCollectionViewInfoBarStyleNotice) {
    setAllowsTap(false);
    setShouldApplyBackgroundViewShadow(false);
    setTextAlignment(platform::ui::TextAlignment::Left);
    setBackgroundViewColor(groupColor(KRVColorGroup::zantorBlueColors(), 3));
    titleLabel_->setTextColor(groupColor(KRVColorGroup::whiteColors(), 5));
    setAutoDismissAfterDuration(1.0);
    backgroundView_->setAlpha(0.9);
  }
}

void KRVCollectionViewInfoBar::setKind(std::optional<std::string> kind) {
  kind_ = std::move(kind);
  hiddenOffset_ = kind_ == std::string(kKRVCollectionInfoBarKindHeader) ? -kKRVCollectionInfoBarHeaderHeight
                                                                         : kKRVCollectionInfoBarFooterHeight;
  // hiddenOffset_ is also the target of dismissAnimated, so the kind decides which edge the bar
  // leaves through.
  backgroundView_->setTransform(AffineTransform::translation(0, hiddenOffset_));
}

bool KRVCollectionViewInfoBar::isVisible() const { return !backgroundView_->isHidden(); }

void KRVCollectionViewInfoBar::showAnimated(bool animated) {
  cancelAutoDismissal();
  // The new showing number lets the completion below tell whether a later show or dismissal has
  // started in the meantime.
  const unsigned showing = ++showing_;
  // The view is unhidden before the slide so it is drawn while it moves in from hiddenOffset_.
  backgroundView_->setHidden(false);
  // This is read once, so the will-show and did-show notices report the same value.
  const bool willAutoDismiss = shouldAutoDismiss();
  if (auto delegate = delegate_.lock()) delegate->infoBarWillShow(*this, animated, willAutoDismiss);
  std::weak_ptr<KRVCollectionViewInfoBar> weakSelf =
      std::static_pointer_cast<KRVCollectionViewInfoBar>(shared_from_this());
  krv_animateWithDuration(
      animated ? kSlideDuration : 0, KRVAnimationCurveKorvelEaseOut,
      [weakSelf] {
        if (auto self = weakSelf.lock()) self->backgroundView_->setTransform(AffineTransform::identity());
      },
      [weakSelf, showing, animated, willAutoDismiss](bool) {
        auto self = weakSelf.lock();
        if (!self || self->showing_ != showing) return;  // dismissed or shown again meanwhile
        // Interaction is turned on only after the slide ends, so a tap cannot reach a bar that is
        // still moving in.
        self->setUserInteractionEnabled(self->allowsTap_);
        if (auto delegate = self->delegate_.lock()) delegate->infoBarDidShow(*self, animated, willAutoDismiss);
        // The dismissal is scheduled only after the slide ends, so the delay counts from the
        // moment the bar is fully shown.
        self->autoDismissIfNecessaryWithAnimation(animated);
      });
}

void KRVCollectionViewInfoBar::dismissAnimated(bool animated) {
  // Cancelling first means a pending auto-dismissal cannot start a second dismissal of the same
  // showing.
  cancelAutoDismissal();
  // Incrementing here also voids the completion of a show still sliding in. A dismissal during the
  // slide-in therefore skips that show's interaction change, its did-show notice and its
  // auto-dismissal.
  const unsigned showing = ++showing_;
  const bool autoDismiss = shouldAutoDismiss();
  if (auto delegate = delegate_.lock()) delegate->infoBarWillDismiss(*this, animated, autoDismiss);
  std::weak_ptr<KRVCollectionViewInfoBar> weakSelf =
      std::static_pointer_cast<KRVCollectionViewInfoBar>(shared_from_this());
  // The offset is captured by value, so the slide goes to the offset as it was at this call.
  const double offset = hiddenOffset_;
  krv_animateWithDuration(
      animated ? kSlideDuration : 0, KRVAnimationCurveKorvelEaseIn,
      [weakSelf, offset] {
        if (auto self = weakSelf.lock()) self->backgroundView_->setTransform(AffineTransform::translation(0, offset));
      },
      [weakSelf, showing, animated, autoDismiss](bool) {
        auto self = weakSelf.lock();
        if (!self || self->showing_ != showing) return;  // shown again meanwhile: stays shown
        self->setUserInteractionEnabled(false);
        // The view is hidden only once the slide-out ends, and that is when isVisible turns false.
        self->backgroundView_->setHidden(true);
        if (auto delegate = self->delegate_.lock()) delegate->infoBarDidDismiss(*self, animated, autoDismiss);
      });
}

void KRVCollectionViewInfoBar::autoDismissIfNecessaryWithAnimation(bool animated) {
  if (!shouldAutoDismiss()) return;
  cancelAutoDismissal();
  // This ties the scheduled dismissal to the current showing. A later show or dismissal bumps
  // showing_, and the check in the link then skips it.
  const unsigned showing = showing_;
  auto& clock = platform::ui::AnimationClock::shared();
  // Example: a notice shown fully at clock time 10.0, with its 1.0 seconds, is dismissed on the
  // first frame stamped 11.0 or later.
  const double due = clock.now() + autoDismissAfterDuration_;
  std::weak_ptr<KRVCollectionViewInfoBar> weakSelf =
      std::static_pointer_cast<KRVCollectionViewInfoBar>(shared_from_this());
  // The link calls back on every frame, so each frame's timestamp is compared with the due time
  // until it is reached.
  autoDismissal_ = clock.addDisplayLink([weakSelf, showing, animated, due](const platform::ui::DisplayFrame& frame) {
    if (frame.timestamp < due) return;
    // Copied out first: cancelling the link releases this closure.
    auto self = weakSelf.lock();
    const unsigned dueShowing = showing;
    const bool dueAnimated = animated;
    if (!self) return;
    // Cancelling here stops the link even when the check below decides not to dismiss, so it acts
    // at most once.
    self->cancelAutoDismissal();
    if (self->showing_ == dueShowing && self->isVisible()) self->dismissAnimated(dueAnimated);
  });
}

void KRVCollectionViewInfoBar::cancelAutoDismissal() {
  if (autoDismissal_) autoDismissal_->invalidate();
  autoDismissal_.reset();
}

void KRVCollectionViewInfoBar::handleTapGesture() {
  if (auto delegate = delegate_.lock()) delegate->didPerformTapWithInfoBar(*this);
}

void KRVCollectionViewInfoBar::layoutSubviews() {
  CollectionReusableView::layoutSubviews();
  // The background view fills the slot (its transform alone says whether it shows): a bar the
  // collection view made without a frame gets its height here.
  const platform::ui::Rect area{{0, 0}, bounds().size};
  // Bounds and centre are set rather than frame, because the transform that hides or shows the
  // view stays applied.
  backgroundView_->setBounds({backgroundView_->bounds().origin, area.size});
  backgroundView_->setCenter({area.midX(), area.midY()});
  // The width is clamped at 0, so a bar narrower than 32 points never gives the label a negative
  // width.
  titleLabel_->setFrame({kTitleSideInset, 0, std::max(0.0, area.width() - 2 * kTitleSideInset), area.height()});
  if (shouldApplyShadow_) applyShadow();
}
