// The thick child controller: creation, style changes, hiding, placement and the status bar.
#include "uikit/Navigation/ZANThickNavigationChildController.h"

#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Navigation/ZANBackButtonItem.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANNavigationScreen.h"

using platform::ui::StatusBarAnimation;
using platform::ui::StatusBarStyle;
using platform::ui::ViewController;

namespace {
// Duration handed to the inset animation that runs when the header is shown or hidden with
// animation.
constexpr double kInsetAnimationDuration = 0.3;
}  // namespace

// Construction and setUp are split because setUp starts observations that call shared_from_this,
// which only works once a shared pointer owns the object.
std::shared_ptr<ZANThickNavigationChildController> ZANThickNavigationChildController::make(
    std::shared_ptr<ViewController> viewController, std::shared_ptr<ZANNavigationStyle> style, std::size_t depth) {
  auto child = std::make_shared<ZANThickNavigationChildController>(std::move(viewController), style, depth);
  child->setUp();
  return child;
}

ZANThickNavigationChildController::ZANThickNavigationChildController(std::shared_ptr<ViewController> viewController,
                                                                     const std::shared_ptr<ZANNavigationStyle>& style,
                                                                     std::size_t depth)
    : viewController_(std::move(viewController)), depth_(depth) {
  PLATFORM_ASSERT(viewController_ != nullptr, "a navigation child controller needs its screen");
  std::shared_ptr<ZANNavigationStyle> chosen;
  // A screen that answers its own style wins over the style passed in; a null answer falls through
  // to the passed style.
  if (auto* screen = dynamic_cast<ZANNavigationStyleAnswering*>(viewController_.get())) chosen = screen->navigationStyle();
  if (!chosen) chosen = style;
  // The chosen style is stored through copy(); with neither a screen style nor a passed style, the
  // default style is taken.
  style_ = chosen ? chosen->copy() : ZANNavigationStyle::defaultStyle();
}

std::shared_ptr<platform::ui::BarButtonItem> ZANThickNavigationChildController::makeBackButtonItem(
    const platform::ui::Color& color) const {
  // The action captures the screen only weakly, so the button held by the screen's navigation item
  // does not keep the screen alive; after release a tap does nothing.
  std::weak_ptr<ViewController> screen = viewController_;
  return ZANBackButtonItem::backButtonItemWithContentColor(color, screen, [screen](const auto&) {
    if (auto held = screen.lock()) zan_backButtonTouched(*held);
  });
}

void ZANThickNavigationChildController::setUp() {
  const auto& item = viewController_->navigationItem();
  // Depth 1 is the root, so only pushed screens with no left items of their own get a back button.
  // Example: depth 3 with no left items gets one.
  if (depth_ >= 2 && item->leftBarButtonItems().empty()) {
    item->setLeftBarButtonItems({makeBackButtonItem(style_->headerIconTintColor())});
  }
  headerController_ = std::make_shared<ZANNavigationHeaderController>(viewController_, style_);
  headerController_->updateWithNavigationItem(item);
  startObservingNavigationItem();
  startObservingBarButtonItems();
  if (auto* screen = dynamic_cast<ZANNavigationCustomization*>(viewController_.get())) {
    if (auto background = screen->navigationCustomHeaderBackgroundView()) {
      headerController_->headerView()->setCustomBackgroundView(*background);
    }
    if (auto banner = screen->navigationBannerView()) headerController_->headerView()->setBannerView(*banner);
  }
}

ZANThickNavigationChildController::~ZANThickNavigationChildController() {
  // All three observations end here, so no observed object keeps notifying a destroyed controller.
  stopTrackingScrollView();
  stopObservingNavigationItem();
  stopObservingBarButtonItems();
}

void ZANThickNavigationChildController::updateNavigationStyle() {
  // The style is fetched afresh and a null result changes nothing; an equal style returns early
  // once style_ already holds the fresh copy.
  auto current = zan_internalNavigationStyle(viewController_);
  if (!current) return;
  const auto previous = style_;
  style_ = current->copy();
  if (style_->isEqual(*previous)) return;

  const auto& item = viewController_->navigationItem();
  const auto& left = item->leftBarButtonItems();
  // Only a lone back button is replaced, so custom left items set by the screen survive a
  // recolour.
  if (left.size() == 1 && dynamic_cast<ZANBackButtonItem*>(left.front().get())) {
    item->setLeftBarButtonItems({makeBackButtonItem(style_->colorForHeaderContentStyle())});
  }
  if (style_->statusBarBehavior() != previous->statusBarBehavior() ||
      style_->bannerVisibility() != previous->bannerVisibility()) {
    updatePrimaryScrollViewInsets();
  }
  headerController_->updateNavigationStyle();
  updatePrimaryScrollViewInsets();
  updateSecondaryScrollViewInsets();
  syncSecondaryScrollViewContentOffsets();
}

void ZANThickNavigationChildController::setHeaderViewHidden(bool hidden, bool animated) {
  // The header controller is always told, but insets are recomputed only when visibility really
  // flips, so repeated calls with the same value do no inset work.
  const bool changed = hidden != headerController_->isHeaderViewHidden();
  headerController_->setHeaderViewHidden(hidden, animated);
  if (!changed) return;
  // The adjustment holds the controller weakly, so an animation that outlives it does nothing.
  auto adjust = [weak = weak_from_this()] {
    if (auto self = weak.lock()) {
      self->updatePrimaryScrollViewInsets();
      self->updateSecondaryScrollViewInsets();
    }
  };
  if (animated) {
    krv_animateWithDuration(kInsetAnimationDuration, KRVAnimationCurveKorvelEaseInOut, adjust);
  } else {
    adjust();
  }
}

void ZANThickNavigationChildController::setShouldAdjustHeaderForScrollViewChanges(bool adjust) {
  // When adjustment is turned back on, the current offset is replayed at once so the header
  // catches up with scrolling done while it was off.
  if (adjust == headerController_->shouldAdjustHeaderForScrollViewChanges()) return;
  headerController_->setShouldAdjustHeaderForScrollViewChanges(adjust);
  if (adjust && observedScrollView_) observedScrollViewContentOffsetDidChange(observedScrollView_->contentOffset());
}

void ZANThickNavigationChildController::willShowViewControllerAnimated(bool) { updatePrimaryScrollViewInsets(); }

// Puts the header just above the screen's view in the same superview so it draws over the content;
// does nothing before the view loads, without a superview, or when already placed.
void ZANThickNavigationChildController::reparentHeaderIfNeeded() {
  if (!viewController_->isViewLoaded()) return;
  const auto& view = viewController_->view();
  auto superview = view->superview();
  const auto& header = headerController_->headerView();
  if (!superview || header->superview() == superview) return;
  superview->insertSubviewAbove(header, view.get());
}

StatusBarStyle ZANThickNavigationChildController::preferredStatusBarStyle() const {
  // With status bar behaviour 2 every status bar answer comes from the screen itself; otherwise
  // the style decides.
  if (style_->statusBarBehavior() == 2) return viewController_->preferredStatusBarStyle();
  switch (style_->contentStyle()) {
    case kZANNavigationContentStyleDark: return StatusBarStyle::Default;
    case kZANNavigationContentStyleLight: return StatusBarStyle::LightContent;
    default: return style_->hasLightContent() ? StatusBarStyle::LightContent : StatusBarStyle::Default;
  }
}

StatusBarAnimation ZANThickNavigationChildController::preferredStatusBarUpdateAnimation() const {
  if (style_->statusBarBehavior() == 2) return viewController_->preferredStatusBarUpdateAnimation();
  // Any non-zero header update animation behaviour fades the status bar; zero slides it.
  return style_->headerUpdateAnimationBehavior() != 0 ? StatusBarAnimation::Fade : StatusBarAnimation::Slide;
}

bool ZANThickNavigationChildController::prefersStatusBarHidden() const {
  if (style_->statusBarBehavior() == 2) return viewController_->prefersStatusBarHidden();
  return headerController_->prefersStatusBarHidden();
}
