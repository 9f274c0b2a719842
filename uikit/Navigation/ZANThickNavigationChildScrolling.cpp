// The thick child controller's observations (navigation item, bar button items, the primary scroll
// view's offset and pan) and its scroll views: insets below the header and secondaries in step.
#include "uikit/Navigation/ZANThickNavigationChildController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANNavigationScreen.h"

using platform::ui::BarButtonItem;
using platform::ui::EdgeInsets;
using platform::ui::KeyValueChange;
using platform::ui::ObservableObject;
using platform::ui::ObservingOptions;
using platform::ui::Point;

namespace {

// One unique context per observed key of the navigation item, one for every bar button item
// property, and one each for the scroll view's offset and its pan's state.
struct NavigationItemKey {
  const char* keyPath;
  char context;
};
// Each context byte serves only as a unique address: the callback tells keys apart by comparing
// the context pointer with &key.context, never by the byte's value.
NavigationItemKey navigationItemKeys[] = {
    {"title", 0},           {"titleView", 0},          {"leftBarButtonItems", 0}, {"leftBarButtonItem", 0},
    {"rightBarButtonItems", 0}, {"rightBarButtonItem", 0}, {"hidesBackButton", 0},
};
// These six properties are observed on every bar button item under one shared context; the
// notifying object and key path identify what changed.
const char* const kBarButtonItemKeyPaths[] = {"customView", "enabled", "image", "title", "accessibilityLabel",
                                              "accessibilityValue"};
const char kBarButtonItemContext = 0;
const char kContentOffsetContext = 0;
const char kPanStateContext = 0;

constexpr auto kNewAndOld = ObservingOptions::New | ObservingOptions::Old;

// Returns null for any context that is not one of the navigation item keys, which makes
// observeValue ignore the notification.
const NavigationItemKey* navigationItemKeyFor(const void* context) {
  for (const auto& key : navigationItemKeys) {
    if (&key.context == context) return &key;
  }
  return nullptr;
}

}  // namespace

// --- Observations ------------------------------------------------------------------------------------

void ZANThickNavigationChildController::startObservingNavigationItem() {
  observedItem_ = viewController_->navigationItem();
  const auto self = shared_from_this();
  for (const auto& key : navigationItemKeys) observedItem_->addObserver(self, key.keyPath, kNewAndOld, &key.context);
}

void ZANThickNavigationChildController::stopObservingNavigationItem() {
  // A second call finds observedItem_ null and returns, so teardown never removes these observers
  // twice.
  if (!observedItem_) return;
  for (const auto& key : navigationItemKeys) observedItem_->removeObserver(*this, key.keyPath, &key.context);
  observedItem_ = nullptr;
}

void ZANThickNavigationChildController::startObservingBarButtonItems() {
  // Bar button items are observed only once the navigation item is; left then right lists are
  // walked and null entries skipped.
  if (!observedItem_) return;
  const auto self = shared_from_this();
  for (const auto* list : {&observedItem_->leftBarButtonItems(), &observedItem_->rightBarButtonItems()}) {
    for (const auto& item : *list) {
      if (!item) continue;
      for (const char* keyPath : kBarButtonItemKeyPaths) item->addObserver(self, keyPath, kNewAndOld, &kBarButtonItemContext);
      // Items are kept weakly, so an item released before teardown is simply skipped when
      // observers are removed.
      observedBarButtonItems_.push_back(item);
    }
  }
}

void ZANThickNavigationChildController::stopObservingBarButtonItems() {
  for (const auto& weakItem : observedBarButtonItems_) {
    auto item = weakItem.lock();
    if (!item) continue;
    for (const char* keyPath : kBarButtonItemKeyPaths) item->removeObserver(*this, keyPath, &kBarButtonItemContext);
  }
  observedBarButtonItems_.clear();
}

void ZANThickNavigationChildController::startTrackingScrollView() {
  auto scrollView = primaryScrollView();
  if (!scrollView) return;
  observedScrollView_ = scrollView;
  observedPan_ = scrollView->panGestureRecognizer();
  const auto self = shared_from_this();
  // The initial notification delivers the current offset at once. The offset is read from the scroll
  // view itself, so the notifications carry no value.
  scrollView->observable().addObserver(self, "contentOffset", ObservingOptions::Initial, &kContentOffsetContext);
  // A scroll view without a pan recogniser still has its offset tracked; only the pan state
  // observation is skipped.
  if (observedPan_) observedPan_->addObserver(self, "state", ObservingOptions::New, &kPanStateContext);
}

void ZANThickNavigationChildController::stopTrackingScrollView() {
  if (observedScrollView_) observedScrollView_->observable().removeObserver(*this, "contentOffset", &kContentOffsetContext);
  if (observedPan_) observedPan_->removeObserver(*this, "state", &kPanStateContext);
  observedScrollView_ = nullptr;
  observedPan_ = nullptr;
}

void ZANThickNavigationChildController::observeValue(const std::string& keyPath, ObservableObject& object,
                                                     const KeyValueChange& change, const void* context) {
  // Contexts are checked by address: offset, pan state, bar button items, then navigation item
  // keys; anything else is ignored.
  if (context == &kContentOffsetContext) {
    // The scroll view announcing its change lives through it: no reference is taken per offset.
    if (observedScrollView_ && &object == &observedScrollView_->observable()) {
      auto& scrollView = *observedScrollView_;
      followContentOffset(scrollView, scrollView.contentOffset());
    }
    return;
  }
  if (context == &kPanStateContext) {
    if (observedScrollView_ && change.newValue) {
      // The new state arrives as a JSON integer and is cast to the recogniser state; a missing or
      // non-integer value becomes 0.
      const auto state = change.newValue->json().int64().value_or(0);
      headerController_->scrollViewPanStateDidChange(*observedScrollView_,
                                                     static_cast<platform::ui::GestureRecognizerState>(state));
    }
    return;
  }
  if (context == &kBarButtonItemContext) {
    // The changed item is recovered from the notifying object; the key path tells the header which
    // property to refresh.
    auto item = std::dynamic_pointer_cast<BarButtonItem>(object.shared_from_this());
    headerController_->updateBarButtonItem(item, viewController_->navigationItem(), keyPath);
    return;
  }
  if (const auto* key = navigationItemKeyFor(context)) {
    const std::string name = key->keyPath;
    // Title keys only rebuild the header; the item lists and hidesBackButton also re-observe the
    // bar button items.
    if (name == "title" || name == "titleView") {
      headerController_->updateWithNavigationItem(viewController_->navigationItem());
      return;
    }
    // An item list changed: the old items are let go, the header rebuilt, the new items observed.
    stopObservingBarButtonItems();
    headerController_->updateWithNavigationItem(viewController_->navigationItem());
    startObservingBarButtonItems();
  }
}

// --- Scroll views ------------------------------------------------------------------------------------

std::shared_ptr<platform::ui::ScrollView> ZANThickNavigationChildController::primaryScrollView() const {
  return ZANNavigationGetPrimaryScrollView(viewController_);
}

EdgeInsets ZANThickNavigationChildController::primaryScrollViewIndicatorInsets() const {
  return ZANNavigationGetPrimaryScrollInsets(viewController_);
}

std::vector<std::shared_ptr<platform::ui::ScrollView>> ZANThickNavigationChildController::secondaryScrollViews() const {
  std::vector<std::shared_ptr<ScrollView>> live;
  // Expired weak pointers are left out of the result but stay in the stored list until it is next
  // replaced.
  for (const auto& weak : secondaryScrollViews_) {
    if (auto view = weak.lock()) live.push_back(std::move(view));
  }
  return live;
}

void ZANThickNavigationChildController::updatePrimaryScrollViewInsets() {
  adjustScrollViewInsetsForScrollView(primaryScrollView().get(), primaryScrollViewIndicatorInsets());
}

void ZANThickNavigationChildController::updateSecondaryScrollViewInsets() {
  // Secondaries get empty indicator insets, so only their content top inset ends up in their
  // indicator top inset.
  for (const auto& scrollView : secondaryScrollViews()) adjustScrollViewInsetsForScrollView(scrollView.get(), {});
}

void ZANThickNavigationChildController::syncSecondaryScrollViewContentOffsets() {
  if (auto primary = primaryScrollView()) adjustSecondaryScrollViewsWithPrimaryContentOffset(primary->contentOffset());
}

void ZANThickNavigationChildController::updatePrimaryScrollView() {
  auto primary = primaryScrollView();
  // The new primary is inset first, the header told of the switch while observedScrollView_ still
  // names the old view, then tracking moves and its initial notification feeds the new offset.
  adjustScrollViewInsetsForScrollView(primary.get(), primaryScrollViewIndicatorInsets());
  headerController_->willChangeFromScrollView(observedScrollView_.get(), primary.get());
  stopTrackingScrollView();
  startTrackingScrollView();
}

void ZANThickNavigationChildController::updateSecondaryScrollViews() {
  if (auto* screen = dynamic_cast<ZANNavigationCustomization*>(viewController_.get())) {
    // A screen that returns no list keeps the previous secondaries; a returned list replaces them,
    // dropping null entries.
    if (auto views = screen->navigationSecondaryScrollViews()) {
      secondaryScrollViews_.clear();
      for (const auto& view : *views) {
        if (view) secondaryScrollViews_.push_back(view);
      }
    }
  }
  updateSecondaryScrollViewInsets();
  syncSecondaryScrollViewContentOffsets();
}

void ZANThickNavigationChildController::observedScrollViewContentOffsetDidChange(Point offset) {
  if (!observedScrollView_) return;
  auto scrollView = observedScrollView_;  // the header controller may change what is observed
  followContentOffset(*scrollView, offset);
}

void ZANThickNavigationChildController::followContentOffset(ScrollView& scrollView, Point offset) {
  headerController_->scrollViewContentOffsetDidChange(scrollView, offset);
  if (!secondaryScrollViews_.empty()) adjustSecondaryScrollViewsWithPrimaryContentOffset(offset);
}

void ZANThickNavigationChildController::adjustSecondaryScrollViewsWithPrimaryContentOffset(Point primary) {
  const auto behavior = style_->secondaryScrollViewsHeaderBehavior();
  for (const auto& scrollView : secondaryScrollViews()) {
    const Point own = scrollView->contentOffset();
    // Case one: the primary is at or above its top (y below float epsilon) and the secondary is
    // too, or behaviour is not 1; the secondary takes the primary's y, keeping its x. Example:
    // primary -64, own 120, behaviour 0 gives -64.
    if (primary.y < std::numeric_limits<float>::epsilon() && (own.y < std::numeric_limits<float>::epsilon() || behavior != 1)) {
      if (own != primary) scrollView->setContentOffset({own.x, primary.y});
    } else if (own.y < -std::numeric_limits<float>::epsilon() && primary.y > style_->computedHeaderMaximumHeight()) {
      scrollView->setContentOffset({own.x, behavior == 1 ? -scrollView->contentInset().top : 0.0});
    }
  }
}

void ZANThickNavigationChildController::adjustScrollViewInsetsForScrollView(ScrollView* scrollView,
                                                                            EdgeInsets indicatorInsets) {
  // Nothing happens before the view loads, without a scroll view, or when the screen opts out of
  // automatic adjustment.
  if (!viewController_->isViewLoaded() || !scrollView || !zan_automaticallyAdjustsScrollViewInsets(*viewController_)) {
    return;
  }
  // The target top inset is the header's full computed height, or 0 while the header is hidden.
  const double target = headerController_->isHeaderViewHidden() ? 0 : style_->computedHeaderMaximumHeight();
  const auto previous = zan_adjustedScrollViewTopInset(*scrollView);
  // Values within double epsilon scaled by the larger magnitude count as equal, so re-applying the
  // same target only refreshes indicator insets and never stacks another inset.
  if (previous && std::fabs(*previous - target) <= std::max(std::fabs(*previous), std::fabs(target)) * std::numeric_limits<double>::epsilon()) {
    scrollView->setScrollIndicatorInsets(indicatorInsets);
    return;
  }
  // Only the difference from the recorded inset is added, so the screen's own inset is kept.
  // Example: recorded 56, target 120, content top 76 gives change 64 and top 140.
  const double change = target - previous.value_or(0);
  auto inset = scrollView->contentInset();
  inset.top += change;
  scrollView->setContentInset(inset);
  auto offset = scrollView->contentOffset();
  // The offset shifts only when it is below the change, that is near the top. Example: change 64,
  // offset 0 becomes -64; content scrolled further keeps its offset.
  if (offset.y < change) {
    offset.y -= change;  // the content stays where it was on screen
    scrollView->setContentOffset(offset);
  }
  // The applied target is recorded on the scroll view itself, and the next call subtracts it.
  zan_setAdjustedScrollViewTopInset(*scrollView, target);
  indicatorInsets.top += inset.top;
  scrollView->setScrollIndicatorInsets(indicatorInsets);
}
