// The older header bar: creation, its looks (status-bar offset, orientation, horizontal margins,
// bottom shadow, title alignment, title view, container) and the geometry queries the layout uses.
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

#include <cmath>
#include <limits>

#include "platform/ui/accessibility/accessible.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/window/interface.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"

using platform::ui::Color;
using platform::ui::EdgeInsets;
using platform::ui::ImageView;
using platform::ui::InterfaceOrientation;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::TextAlignment;
using platform::ui::View;
using platform::ui::ViewAnimation;

namespace {

const ZANResources& resources() { return *ZANResources::sharedInstance(); }

bool isTablet() { return platform::ui::Interface::shared().idiom() == platform::ui::UserInterfaceIdiom::Pad; }

constexpr double kFloatingInset = 10;      // the container's inset with the floating look
constexpr double kFloatingHeight = 40;     // the container's height with the floating look
constexpr double kShadowFadeDuration = 0.2;

}  // namespace

// Only the orientation is captured here. Subviews wait for make, because setBottomShadowHidden
// calls sharedHeader, which needs the header to be owned by a shared_ptr already.
ZANUINavigationHeaderView::ZANUINavigationHeaderView(Rect frame)
    : View(frame), interfaceOrientation_(platform::ui::Interface::shared().statusBarOrientation()) {}

std::shared_ptr<ZANUINavigationHeaderView> ZANUINavigationHeaderView::make(Rect frame) {
  auto header = std::make_shared<ZANUINavigationHeaderView>(frame);
  header->buildSubviews();
  return header;
}

void ZANUINavigationHeaderView::buildSubviews() {
  setBackgroundColor(Color::white(1));
  // Every subview starts at the header's size at the time make is called; the container is later
  // moved by setShowsHorizontalMargins.
  const Rect local{0, 0, bounds().size.width, bounds().size.height};

  // The floating card starts hidden and is shown only while horizontal margins are on.
  floatingHeaderView_ = std::make_shared<ImageView>(uinavigationImageForFloatingHeader(resources()));
  floatingHeaderView_->setFrame(local);
  addSubview(floatingHeaderView_);
  floatingHeaderView_->setHidden(true);

  backgroundView_ = std::make_shared<ImageView>(local);
  backgroundView_->setContentMode(platform::ui::ContentMode::ScaleToFill);
  backgroundView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  // The background image depends on the status-bar offset and orientation, so it is refilled
  // whenever either changes.
  refillBackground();
  addSubview(backgroundView_);

  bottomShadowView_ = std::make_shared<ImageView>(uinavigationImageForNavigationBarBottomShadow(resources()));
  layoutBottomShadowView();
  // A flexible top margin keeps the shadow at the bottom edge when the header's height changes.
  bottomShadowView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                         platform::ui::kAutoresizingFlexibleTopMargin);
  addSubview(bottomShadowView_);

  containerView_ = std::make_shared<View>(local);
  containerView_->setBackgroundColor(Color::clear());
  addSubview(containerView_);

  titleLabel_ = std::make_shared<Label>(Rect{});
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setFont(titleFont());
  titleLabel_->setTextColor(uinavigationColorForNavigationBarTitle(resources()));
  titleLabel_->setAccessibilityTraits(titleLabel_->accessibilityTraits() | platform::ui::kAccessibilityTraitHeader);
  containerView_->addSubview(titleLabel_);

  // The shadow starts hidden; the flag starts opposite so that the call takes effect.
  bottomShadowHidden_ = false;
  // Not animated, so the step and completion run at once and the shadow is at alpha 0 and hidden
  // when make returns.
  setBottomShadowHidden(true, false);
}

// --- Looks ---------------------------------------------------------------------------------------

void ZANUINavigationHeaderView::setStatusBarOffset(double offset) {
  statusBarOffset_ = offset;
  // The offset decides between the small and large tile. Sizing to fit adds it to the height; for
  // example, offset 20 in portrait gives 80.
  refillBackground();
  sizeToFit();
}

void ZANUINavigationHeaderView::setInterfaceOrientation(InterfaceOrientation orientation) {
  interfaceOrientation_ = orientation;
  // Phone landscape changes the font, the tile and the anchored height (38 instead of 60), so all
  // three are redone.
  if (titleLabel_) titleLabel_->setFont(titleFont());
  refillBackground();
  setNeedsLayout();
  sizeToFit();
}

void ZANUINavigationHeaderView::refillBackground() {
  auto tile = headerBackgroundColor();
  // The tile is made resizable with zero caps in tile mode so the image view repeats it. No tile
  // leaves the background without an image.
  backgroundView_->setImage(tile ? std::optional(tile->resizable(EdgeInsets{}, platform::ui::ImageResizingMode::Tile))
                                 : std::nullopt);
}

void ZANUINavigationHeaderView::setShowsHorizontalMargins(bool shows, bool animated, std::function<void()> animations,
                                                          std::function<void(bool finished)> completion) {
  if (shows == showsHorizontalMargins_) return;
  showsHorizontalMargins_ = shows;
  // Computed after the flag flips, so the target uses the new look's insets and height.
  const Rect target = frameForContainer();
  // Whichever view fades in is unhidden before the animation. The view fading out is hidden only
  // in the completion, so it stays visible while it fades.
  if (shows) {
    floatingHeaderView_->setHidden(false);
  } else {
    backgroundView_->setHidden(false);
    if (!bottomShadowHidden_) bottomShadowView_->setHidden(false);
  }
  // The closures hold the header strongly, so it outlives an animation that is still running.
  auto self = sharedHeader();
  auto step = [self, shows, target, animations] {
    self->floatingHeaderView_->setAlpha(shows ? 1 : 0);
    self->backgroundView_->setAlpha(shows ? 0 : 1);
    // The shadow shows only when it is wanted and the floating look is off.
    self->bottomShadowView_->setAlpha(shows || self->bottomShadowHidden_ ? 0 : 1);
    self->setBackgroundColor(shows ? Color::clear() : Color::white(1));
    // The card is the target grown by the image's cap insets. With bounds 320 wide, offset 20 and
    // caps of 5, the target 10,30,300x40 gives a card of 5,25,310x50.
    const EdgeInsets cap = self->floatingHeaderCapInsets();
    self->floatingHeaderView_->setFrame(Rect{target.origin.x - cap.left, target.origin.y - cap.top,
                                             target.size.width + cap.left + cap.right,
                                             target.size.height + cap.top + cap.bottom});
    self->containerView_->setFrame(target);
    self->layoutBottomShadowView();
    if (animations) animations();
    // Sizing inside the step animates the height change; with offset 20 in portrait, this is 70
    // floating and 80 anchored.
    self->sizeToFit();
  };
  auto done = [self, shows, completion](bool finished) {
    // The hiding runs whether or not the animation finished.
    if (shows) {
      self->backgroundView_->setHidden(true);
      self->bottomShadowView_->setHidden(true);
    } else {
      self->floatingHeaderView_->setHidden(true);
    }
    if (completion) completion(finished);
  };
  if (animated) {
    // Beginning from the current state lets a reversal mid-way start from the values on screen.
    ViewAnimation::animate(ZANUINavigationHeaderViewMarginsTransitionDuration, 0,
                           platform::ui::view_animation_option::kBeginFromCurrentState, step, done);
  } else {
    step();
    done(true);
  }
}

// Only a real change proceeds. While the floating look is on, the flag is still stored, and
// turning the margins off later shows the shadow.
void ZANUINavigationHeaderView::setBottomShadowHidden(bool hidden, bool animated) {
  if (hidden == bottomShadowHidden_) return;
  bottomShadowHidden_ = hidden;
  // The shadow is unhidden at alpha 0 so that it fades in. With the floating look on, it stays
  // hidden.
  if (!hidden && !showsHorizontalMargins_) {
    bottomShadowView_->setHidden(false);
    bottomShadowView_->setAlpha(0);
  }
  auto self = sharedHeader();
  auto step = [self] {
    self->bottomShadowView_->setAlpha(self->bottomShadowHidden_ || self->showsHorizontalMargins_ ? 0 : 1);
  };
  auto done = [self](bool) {
    // The flags are read when the completion runs, so a shadow shown again before then is not
    // hidden.
    if (self->bottomShadowHidden_ || self->showsHorizontalMargins_) self->bottomShadowView_->setHidden(true);
  };
  if (animated) {
    ViewAnimation::animate(kShadowFadeDuration, 0, platform::ui::view_animation_option::kBeginFromCurrentState, step,
                           done);
  } else {
    step();
    done(true);
  }
}

void ZANUINavigationHeaderView::setBottomShadowOffset(double offset) {
  bottomShadowOffset_ = offset;
  layoutBottomShadowView();
}

TextAlignment ZANUINavigationHeaderView::titleTextAlignment() const {
  return titleLabel_ ? titleLabel_->textAlignment() : TextAlignment::Left;
}

void ZANUINavigationHeaderView::setTitleTextAlignment(TextAlignment alignment) {
  // Other alignments leave the label unchanged.
  if (alignment != TextAlignment::Left && alignment != TextAlignment::Center) return;
  if (titleLabel_) titleLabel_->setTextAlignment(alignment);
}

void ZANUINavigationHeaderView::setContainerView(std::shared_ptr<View> view) {
  if (view == containerView_) return;
  // The title label lived in the old container and goes with it. The new container is added last,
  // so it sits in front of the other subviews.
  if (containerView_) containerView_->removeFromSuperview();
  containerView_ = std::move(view);
  titleLabel_ = nullptr;
  if (containerView_) addSubview(containerView_);
}

void ZANUINavigationHeaderView::setTitleView(std::shared_ptr<View> view) {
  if (view == titleView_) return;
  if (titleView_) titleView_->removeFromSuperview();
  titleView_ = std::move(view);
  // The label is hidden while a title view is set. A new title view is added only when a container
  // exists.
  if (titleLabel_) titleLabel_->setHidden(titleView_ != nullptr);
  if (titleView_ && containerView_) containerView_->addSubview(titleView_);
}

// --- Queries -------------------------------------------------------------------------------------

bool ZANUINavigationHeaderView::isPhoneLandscape() const {
  // On a tablet this is always false, so the tablet keeps the portrait height and font in every
  // orientation.
  return !isTablet() && interfaceOrientation_ != InterfaceOrientation::Portrait &&
         interfaceOrientation_ != InterfaceOrientation::PortraitUpsideDown;
}

std::optional<platform::ui::UiImage> ZANUINavigationHeaderView::headerBackgroundColor() const {
  // An offset of zero, within epsilon, picks the small tile; any other offset, negative included,
  // picks the large one.
  const bool small = std::fabs(statusBarOffset_) < std::numeric_limits<double>::epsilon();
  const bool landscape = isPhoneLandscape();
  if (small)
    return landscape ? uinavigationImageForSmallNavigationBarLandscapeBackground(resources())
                     : uinavigationImageForSmallNavigationBarBackground(resources());
  return landscape ? uinavigationImageForLargeNavigationBarLandscapeBackground(resources())
                   : uinavigationImageForLargeNavigationBarBackground(resources());
}

platform::ui::Font ZANUINavigationHeaderView::titleFont() const {
  return isPhoneLandscape() ? uinavigationFontForNavigationBarLandscapeTitle(resources())
                            : uinavigationFontForNavigationBarTitle(resources());
}

EdgeInsets ZANUINavigationHeaderView::insetsForContainerView() const {
  // In the floating look, the container starts 10 below the status bar and 10 in from each side.
  // For example, offset 20 gives top 30 and left 10.
  if (showsHorizontalMargins_) return EdgeInsets{statusBarOffset_ + kFloatingInset, kFloatingInset, 0, kFloatingInset};
  return EdgeInsets{statusBarOffset_, 0, 0, 0};
}

Rect ZANUINavigationHeaderView::frameForContainer() const {
  const Rect b = bounds();
  const EdgeInsets i = insetsForContainerView();
  // The bottom inset is not used; the height comes from heightForContainer instead.
  return Rect{b.origin.x + i.left, b.origin.y + i.top, b.size.width - i.left - i.right, heightForContainer()};
}

double ZANUINavigationHeaderView::heightForContainer() const {
  return showsHorizontalMargins_ ? kFloatingHeight : anchoredHeaderHeight();
}

double ZANUINavigationHeaderView::anchoredHeaderHeight() const { return isPhoneLandscape() ? 38 : 60; }

EdgeInsets ZANUINavigationHeaderView::floatingHeaderCapInsets() const {
  // Without a card or an image there are no caps, so the card frame equals the target.
  if (!floatingHeaderView_ || !floatingHeaderView_->image()) return EdgeInsets{};
  return floatingHeaderView_->image()->capInsets();
}

Size ZANUINavigationHeaderView::sizeThatFits(Size size) const {
  // For example, offset 20 gives 40 + 20 + 10 = 70 in the floating look, 60 + 20 = 80 anchored in
  // portrait, and 38 + 20 = 58 on a phone in landscape.
  return Size{size.width, heightForContainer() + statusBarOffset_ + (showsHorizontalMargins_ ? kFloatingInset : 0)};
}
