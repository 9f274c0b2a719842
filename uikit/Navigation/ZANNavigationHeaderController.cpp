// The header controller: creation, requests from the child controller, hiding, style changes and the
// status bar.
#include "uikit/Navigation/ZANNavigationHeaderController.h"

#include <algorithm>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANNavigationScreen.h"

using platform::ui::ViewAnimation;
namespace option = platform::ui::view_animation_option;

namespace {
constexpr double kBannerRowHeight = 24.0;
// The status bar changes over a ninth of a second; when it shows again it waits so that it arrives
// with the end of a 0.3-second header animation.
constexpr double kStatusBarAnimationDuration = 0.11111111356397711;
constexpr double kStatusBarShowDelay = 0.18888889835695186;
constexpr double kFadeDuration = 0.30000001192092896;
}  // namespace

// Copies the given style, or the default when none is given, so a later style change can be
// compared against this private copy. Whether the screen animates alongside header changes is read
// only once, here. With auto-hide on, the header starts hidden, and updateHeaderWithAnimation
// snaps it even though animated is false.
ZANNavigationHeaderController::ZANNavigationHeaderController(std::shared_ptr<ViewController> viewController,
                                                             const std::shared_ptr<ZANNavigationStyle>& style)
    : viewController_(std::move(viewController)),
      style_((style ? style : ZANNavigationStyle::defaultStyle())->copy()) {
  if (auto* screen = dynamic_cast<ZANNavigationCustomization*>(viewController_.get())) {
    viewControllerRespondsToHeaderChanges_ = screen->respondsToAnimateAlongsideHeaderViewChange();
  }
  headerView_ = ZANNavigationHeaderView::make({}, style_);
  headerView_->setTintColor(style_->headerTitleTintColor());
  if (isAutoHideEnabled()) setHeaderViewHidden(true, false);
}

// The link's closure captures this as a raw pointer, so it must be invalidated before the
// controller goes.
ZANNavigationHeaderController::~ZANNavigationHeaderController() {
  if (statusBarLink_) statusBarLink_->invalidate();
}

// The behaviours nest: 1 to 3 shrink on scroll, 2 and 3 also hide, and only 3 also auto-hides.
bool ZANNavigationHeaderController::isScrollShrinkEnabled() const {
  const auto behavior = style_->headerScrollBehavior();
  return behavior >= 1 && behavior <= 3;
}

bool ZANNavigationHeaderController::isScrollHideEnabled() const {
  const auto behavior = style_->headerScrollBehavior();
  return behavior == 2 || behavior == 3;
}

bool ZANNavigationHeaderController::isAutoHideEnabled() const { return style_->headerScrollBehavior() == 3; }

void ZANNavigationHeaderController::updateWithNavigationItem(
    const std::shared_ptr<platform::ui::NavigationItem>& item) {
  headerView_->updateViewWithNavigationItem(item);
}

void ZANNavigationHeaderController::updateBarButtonItem(
    const std::shared_ptr<platform::ui::BarButtonItem>& item,
    const std::shared_ptr<platform::ui::NavigationItem>& navigationItem, const std::string& keyPath) {
  headerView_->updateBarButtonItem(item, navigationItem, keyPath);
}

// A repeated value returns early, so it never reruns the header update or the status bar change.
void ZANNavigationHeaderController::setHeaderViewHidden(bool hidden, bool animated) {
  if (hidden == headerViewHidden_) return;
  headerViewHidden_ = hidden;
  updateHeaderWithAnimation(animated, false);
}

void ZANNavigationHeaderController::scrollViewContentOffsetDidChange(ScrollView& scrollView, Point offset) {
  handleContentOffsetStateChange(offset, scrollView);
}

void ZANNavigationHeaderController::scrollViewPanStateDidChange(ScrollView& scrollView,
                                                                platform::ui::GestureRecognizerState state) {
  using State = platform::ui::GestureRecognizerState;
  // Only the start and end of a drag matter here; offsets during the drag arrive through
  // scrollViewContentOffsetDidChange.
  switch (state) {
    case State::Began:
      interactionState_.dragStartOffset = scrollView.contentOffset();
      interactionState_.endedDragInHeaderLayoutRegion = false;
      handleDragStateChange(true, scrollView);
      break;
    case State::Ended:
    case State::Cancelled:
    case State::Failed:
      handleDragStateChange(false, scrollView);
      break;
    default:
      break;
  }
}

// Clears the drag state so an offset from the old scroll view is never compared with one from the
// new view.
void ZANNavigationHeaderController::willChangeFromScrollView(ScrollView*, ScrollView* newScrollView) {
  interactionState_.dragStartOffset = {};
  interactionState_.endedDragInHeaderLayoutRegion = false;
  if (style_->secondaryScrollViewsHeaderBehavior() != 1) return;
  showHeaderWithNextContentOffsetChange_ = true;
  const double m = style_->computedHeaderMinimumHeight();
  // With a minimum height of 64, an offset y of -100 becomes -64, so the content sits right under
  // the header as it snaps to its minimum.
  if (newScrollView && newScrollView->contentOffset().y < -m) {
    newScrollView->setContentOffset({newScrollView->contentOffset().x, -m});
  }
  transformHeaderToHeight(m, 0, kZANNavigationHeaderAnimationSnap);
}

void ZANNavigationHeaderController::parentSetHeaderViewHidden(bool hidden, bool animated) {
  // Goes round through the navigation controller, which tells this controller's child controller.
  if (auto navigation = viewController_->navigationController()) navigation->setNavigationBarHidden(hidden, animated);
}

void ZANNavigationHeaderController::updateHeaderWithAnimation(bool animated, bool hideBanner) {
  // Auto-hide forces the snap type even when the update is not animated.
  const auto type = animated || isAutoHideEnabled() ? kZANNavigationHeaderAnimationSnap
                                                    : kZANNavigationHeaderAnimationImmediate;
  double height = headerView_->bounds().size.height;
  // When a style change hides the banner, the header aims one banner row lower: a 140-point header
  // becomes 116.
  if (hideBanner) height -= kBannerRowHeight;
  switch (style_->headerUpdateAnimationBehavior()) {
    case 0: {
      const double m = style_->computedHeaderMinimumHeight();
      const double M = style_->computedHeaderMaximumHeight();
      // Using max(m, M) keeps the lower bound at or below the upper one, as std::clamp requires
      // when the maximum is smaller than the minimum. With m 64 and M 100, a height of 116 becomes
      // 100.
      transformHeaderToHeight(std::clamp(height, m, std::max(m, M)), 0, type);
      updateStatusBarHidden(prefersStatusBarHidden(), animated);
      break;
    }
    case 1: {
      const bool hidden = headerViewHidden_;
      // The animation block holds its own reference to the header and copies the hidden flag, so
      // it does not read this controller's state later.
      auto header = headerView_;
      ViewAnimation::animate(kFadeDuration, 0, option::kBeginFromCurrentState,
                             [header, hidden] { header->setAlpha(hidden ? 0 : 1); });
      updateStatusBarHidden(hidden, false);
      break;
    }
    default:
      break;
  }
}

void ZANNavigationHeaderController::updateNavigationStyle() {
  const auto current = zan_internalNavigationStyle(viewController_);
  if (!current || current->isEqual(*style_)) return;
  // This is true only when the banner goes from shown to hidden, which is the one case where
  // updateHeaderWithAnimation takes the banner row off.
  const bool hideBanner = style_->bannerVisibility() && !current->bannerVisibility();
  // Keeps a copy, so later changes to the screen's style object count as a difference on the next
  // call.
  style_ = current->copy();
  headerView_->updateNavigationStyle(style_);
  updateHeaderWithAnimation(true, hideBanner);
  if (auto navigation = viewController_->navigationController()) navigation->setNeedsStatusBarAppearanceUpdate();
}

void ZANNavigationHeaderController::updateStatusBarHidden(bool hidden, bool animated) {
  if (hidden == statusBarHidden_) return;
  statusBarHidden_ = hidden;
  // Pausing here stops a delayed show from firing after a newer hide or an unanimated change.
  if (statusBarLink_) statusBarLink_->setPaused(true);  // a pending show is called off
  if (!animated || hidden) {
    requestStatusBarAppearanceUpdate(animated);
    return;
  }
  // Showing waits on the animation clock. One link serves every wait: it is paused once it has
  // fired or its wait is called off, resumed for the next wait, and invalidated by the destructor.
  auto& clock = platform::ui::AnimationClock::shared();
  // A delay of 0.189 seconds plus the 0.111-second status bar animation ends at about 0.3 seconds.
  statusBarShowDue_ = clock.now() + kStatusBarShowDelay;
  if (statusBarLink_) {
    statusBarLink_->setPaused(false);
    return;
  }
  statusBarLink_ = clock.addDisplayLink([this](const platform::ui::DisplayFrame& frame) {
    // The 1e-9 margin lets a frame that lands on the due time fire despite rounding. The pause
    // check skips frames that arrive after the wait was called off.
    if (frame.timestamp + 1e-9 < statusBarShowDue_ || statusBarLink_->isPaused()) return;
    statusBarLink_->setPaused(true);
    requestStatusBarAppearanceUpdate(true);
  });
}

void ZANNavigationHeaderController::requestStatusBarAppearanceUpdate(bool animated) {
  // With no navigation controller there is nothing to update, and the request is dropped rather
  // than kept for later.
  auto navigation = viewController_->navigationController();
  if (!navigation) return;
  if (!animated) {
    navigation->setNeedsStatusBarAppearanceUpdate();
    return;
  }
  ViewAnimation::animate(kStatusBarAnimationDuration, 0, option::kBeginFromCurrentState,
                         [navigation] { navigation->setNeedsStatusBarAppearanceUpdate(); });
}
