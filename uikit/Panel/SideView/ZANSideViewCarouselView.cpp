// The account carousel: its items by location, the turns between profiles (taps, pans, code), the
// modes, the chevron and the accessibility summary.
#include "uikit/Panel/SideView/ZANSideViewCarouselView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/format.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "uikit/Panel/PanelController/ZANPanelPanGestureRecognizer.h"
#include "uikit/Panel/ZANResourcesPanel.h"

using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::Rect;
using Profile = std::shared_ptr<ZANSideViewProfileProtocol>;

namespace {

constexpr std::int64_t kNotFound = -1;
constexpr double kChevronSide = 44;
constexpr double kChevronMargin = 16;
// A pan that starts this close to the selected avatar's right edge only moves rightwards; one this
// close to the small avatar's left edge or beyond only leftwards.
constexpr double kPanEdgeSlop = 20;
constexpr double kTapTurnDuration = 0.2;
constexpr double kPanFinishDuration = 0.1;
constexpr double kViewModeDuration = 0.2;

}  // namespace

// The carousel's pan asks the carousel; a separate object, as a view answers recognisers itself.
class ZANSideViewCarouselPanDelegate : public platform::ui::GestureRecognizerDelegate {
 public:
  explicit ZANSideViewCarouselPanDelegate(ZANSideViewCarouselView* carousel) : carousel_(carousel) {}
  std::optional<bool> gestureRecognizerShouldBegin(GestureRecognizer&) override { return carousel_->panShouldBegin(); }
  std::optional<bool> shouldBeRequiredToFailBy(GestureRecognizer&, GestureRecognizer& other) override {
    return ZANSideViewCarouselView::panShouldBeRequiredToFailBy(other);
  }

 private:
  ZANSideViewCarouselView* carousel_;  // owns this delegate through its pan
};

// setUp runs after make_shared because it calls weak_from_this() and shared_from_this(), which
// only work once a shared_ptr owns the object; inside the constructor weak_from_this() would still
// be empty.
std::shared_ptr<ZANSideViewCarouselView> ZANSideViewCarouselView::make(Rect frame) {
  auto carousel = std::make_shared<ZANSideViewCarouselView>(frame);
  carousel->setUp();
  return carousel;
}

// Clipping to bounds hides the items parked at the off-screen locations 0 and 4 and the background
// container's outset.
ZANSideViewCarouselView::ZANSideViewCarouselView(Rect frame) : platform::ui::View(frame) {
  setBackgroundColor(platform::ui::Color::black());
  setClipsToBounds(true);
}

// Subviews go in this order: the summary view, the background container, then the chevron. Later
// subviews draw above earlier ones, so the chevron sits over the background.
void ZANSideViewCarouselView::setUp() {
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  summaryView_ = std::make_shared<platform::ui::View>();
  summaryView_->setIsAccessibilityElement(true);
  summaryView_->setUserInteractionEnabled(false);
  summaryView_->setAccessibilityTraits(platform::ui::kAccessibilityTraitStaticText);
  addSubview(summaryView_);

  // This frame fills the bounds only until the first layoutSubviews, which gives the container its
  // viewport frame.
  background_ = std::make_shared<ZANSideViewBackgroundContainerView>(Rect{0, 0, w, h});
  background_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  addSubview(background_);

  chevron_ = ZANSideViewChevronButton::chevronButton();
  chevron_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin | platform::ui::kAutoresizingFlexibleTopMargin);
  chevron_->setAccessibilityIdentifier(kZANChevronButtonAccessiblityIdentifier);
  chevron_->setAccessibilityLabel(ZANResourcesPanel::panelAccountsButtonAccessibilityLabelString());
  const auto image = ZANResourcesPanel::panelCarouselChevron();
  const double imageWidth = image ? image->size().width : 0;
  // The chevron image's right edge lands kChevronMargin from the right. For example, w = 320 and
  // imageWidth = 20 give x = 276 - (16 - 12) = 272, so the image spans 284 to 304, 16 points from
  // the edge. With no image the width counts as 0.
  const double x = (w - kChevronSide) - (kChevronMargin - std::floor((kChevronSide - imageWidth) / 2));
  chevron_->setFrame({x, h - kChevronSide, kChevronSide, kChevronSide});
  // The chevron is a subview of this carousel, so its action captures only a weak pointer; it does
  // nothing once the carousel is gone.
  std::weak_ptr<View> weakSelf = weak_from_this();
  chevron_->addTarget(
      nullptr,
      [weakSelf](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = std::static_pointer_cast<ZANSideViewCarouselView>(weakSelf.lock())) self->chevronTouched();
      },
      platform::ui::kControlEventTouchUpInside);
  addSubview(chevron_);

  // updateAccessibilityElements rebuilds this list at once. With no profiles it leaves the summary
  // view followed by the chevron.
  accessibilityElements_ = {summaryView_, chevron_};
  updateAccessibilityElements();

  // The recogniser is owned by this view, so its action never outlives it.
  pan_ = std::make_shared<platform::ui::PanGestureRecognizer>(
      nullptr, [this](GestureRecognizer& recognizer) { handlePan(recognizer); });
  // The delegate is kept in a member so it lives as long as the carousel. It reaches the carousel
  // through a raw pointer.
  panDelegate_ = std::make_shared<ZANSideViewCarouselPanDelegate>(this);
  pan_->setDelegate(panDelegate_);
  // Single-touch only, so panChanged reads one finger's translation.
  pan_->setMaximumNumberOfTouches(1);
  addGestureRecognizer(pan_);
}

// --- Public operations --------------------------------------------------------------------------

void ZANSideViewCarouselView::setViewMode(std::int64_t mode) {
  // Setting the current mode again changes nothing and starts no animation.
  if (mode == viewMode_) return;
  viewMode_ = mode;
  chevron_->setSelected(mode == 1);
  pan_->setEnabled(mode == 0);
  chevron_->setHidden(mode == 2);
  // Items that already exist get the new mode's enabled and hidden state here; empty slots get
  // theirs when carouselItemForLocation makes them.
  for (const auto& item : items_) {
    if (!item) continue;
    item->setEnabled(itemShouldBeEnabled(*item));
    item->setHidden(itemShouldBeHidden(*item));
  }
  // Re-placing locations 1 to 3 inside the animation lets mode changes slide or hide the small
  // avatars over kViewModeDuration.
  platform::ui::ViewAnimation::animate(kViewModeDuration, [this] { updateVisibleCarouselItems(); });
}

void ZANSideViewCarouselView::setSelectedProfile(const Profile& profile) {
  setSelectedProfile(profile, profiles_.size() >= 2);
}

// A new non-null profile either turns the carousel (animated, with an old selection) or is applied
// at once. A null profile, or one applied without animation, rebuilds every item from the new
// selected index. The same profile again leaves the items alone.
void ZANSideViewCarouselView::setSelectedProfile(const Profile& profile, bool animated) {
  bool appliedWithoutAnimation = false;
  if (profile && profile != selectedProfile_) {
    if (animated && selectedProfile_) {
      // shouldNotify is false, so a selection made in code never reaches the delegate.
      animateTransitionToProfile(profile, false);
    } else {
      internalSetSelectedProfile(profile, false);
      appliedWithoutAnimation = true;
    }
  }
  if (!profile || appliedWithoutAnimation) resetItems();
  // The summary and focus order are refreshed, and assistive technology is told of the layout
  // change, on every call, including the no-change case.
  updateAccessibilityElements();
  platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::LayoutChanged,
                                              std::shared_ptr<platform::ui::Accessible>(summaryView_));
}

void ZANSideViewCarouselView::setBackgroundViewportHeight(double height, double outset) {
  // Only a real change invalidates layout; layoutSubviews uses these two values to size the
  // background container.
  if (height == viewportHeight_ && outset == viewportOutset_) return;
  viewportHeight_ = height;
  viewportOutset_ = outset;
  setNeedsLayout();
}

// Re-reading the profiles can move or drop the selected one. Looking it up again by id brings
// selectedIndex_ back to its new position before the items are rebuilt around it.
void ZANSideViewCarouselView::reloadData() {
  updateProfileCount();
  if (selectedProfile_) internalSetSelectedProfile(selectedProfile_, false);
  resetItems();
}

// Matching is by sideViewProfileID, so a fresh object for the same account finds its items. Only
// locations 1 to 3 are made again at once; locations 0 and 4 stay empty until a turn asks for
// them.
void ZANSideViewCarouselView::reloadProfile(const Profile& profile) {
  if (!profile) return;
  const auto id = profile->sideViewProfileID();
  bool any = false;
  for (auto& item : items_) {
    if (item && item->profile() && item->profile()->sideViewProfileID() == id) {
      item = nullptr;
      any = true;
    }
  }
  if (any) updateVisibleCarouselItems();
}

// The range check keeps out-of-range locations null instead of indexing past the array.
ZANSideViewCarouselView::Item ZANSideViewCarouselView::itemAtLocation(std::int64_t location) const {
  return location >= 0 && location < kLocations ? items_[static_cast<std::size_t>(location)] : nullptr;
}

// --- Items --------------------------------------------------------------------------------------

void ZANSideViewCarouselView::resetItems() {
  // The old items' views leave their superviews before the slots are emptied. Then locations 1 to
  // 3 are made anew.
  removeAllCarouselItemsFromSuperviews();
  items_ = {};
  updateVisibleCarouselItems();
}

void ZANSideViewCarouselView::removeAllCarouselItemsFromSuperviews() {
  for (const auto& item : items_)
    if (item) item->removeViewsFromSuperviews();
}

void ZANSideViewCarouselView::updateVisibleCarouselItems() {
  // Locations 1 to 3 are the on-screen ones: 1 is the selected profile, 2 and 3 are the small
  // avatars. Each is made if missing and tweened to rest at its own location. A hidden item only
  // hides its avatar and badge and is not moved.
  for (std::int64_t location = 1; location <= 3; ++location) {
    auto item = carouselItemForLocation(location);
    if (!item) continue;
    const bool hidden = item->isHidden();
    item->avatarView()->setHidden(hidden);
    if (const auto& badge = item->notificationLabel()) badge->setHidden(hidden);
    if (!hidden) makeTransition(item, location, location, location)->tween(1);
  }
}

void ZANSideViewCarouselView::updateNonVisibleCarouselItems() {
  for (std::int64_t location : {0, 4}) {
    if (const auto& item = items_[static_cast<std::size_t>(location)])
      makeTransition(item, item->location(), item->location(), item->location())->tween(1);
  }
}

// Only the slots are cleared. Locations 0 and 4 hold the items entering or leaving during a turn,
// and they are not needed once it settles.
void ZANSideViewCarouselView::removeNonVisibleCarouselItems() {
  items_[0] = nullptr;
  items_[4] = nullptr;
}

ZANSideViewCarouselView::Item ZANSideViewCarouselView::carouselItemForLocation(std::int64_t location) {
  // Returns null with no profiles, out of range, or when the data source gives no profile for that
  // index. Enabled is set only when an item is made, but hidden is recomputed on every call.
  if (profiles_.empty() || location < 0 || location >= kLocations) return nullptr;
  auto& slot = items_[static_cast<std::size_t>(location)];
  if (!slot) {
    slot = generateItemForProfileIndex(profileIndexForLocation(location));
    if (!slot) return nullptr;
    slot->setLocation(location);
    slot->setEnabled(itemShouldBeEnabled(*slot));
  }
  slot->setHidden(itemShouldBeHidden(*slot));
  return slot;
}

// The profile is asked of the data source afresh, not taken from profiles_. A null answer yields
// no item.
ZANSideViewCarouselView::Item ZANSideViewCarouselView::generateItemForProfileIndex(std::int64_t index) {
  Profile profile;
  if (auto source = dataSource_.lock()) profile = source->sideViewContainer(*this, index);
  if (!profile) return nullptr;
  auto item = std::make_shared<ZANSideViewCarouselItem>(std::move(profile));
  item->setCarouselProfileCount(profileCount());
  std::weak_ptr<View> weakSelf = weak_from_this();
  item->avatarView()->addTarget(
      nullptr,
      [weakSelf](platform::ui::Control& sender, const platform::ui::Event*) {
        if (auto self = std::static_pointer_cast<ZANSideViewCarouselView>(weakSelf.lock())) self->avatarTouched(sender);
      },
      platform::ui::kControlEventTouchUpInside);
  // Labels ignore touches by default, so interaction is switched on for the tap recognisers.
  // Tapping the profile or name label acts like the chevron and toggles the list mode.
  for (const auto& label : {item->profileLabel(), item->nameLabel()}) {
    label->setUserInteractionEnabled(true);
    label->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
        nullptr, [weakSelf](GestureRecognizer&) {
          if (auto self = std::static_pointer_cast<ZANSideViewCarouselView>(weakSelf.lock())) self->chevronTouched();
        }));
  }
  return item;
}

// Location 1 is the selected profile, so the index is (selectedIndex_ + location - 1) mod n. For
// example, n = 3 and selectedIndex_ = 0 give locations 0 to 4 the indexes 2, 0, 1, 2, 0. Location
// 0 holds the previous profile and locations 2 to 4 the following ones.
std::int64_t ZANSideViewCarouselView::profileIndexForLocation(std::int64_t location) const {
  const std::int64_t n = profileCount();
  if (n == 0) return 0;
  return ((selectedIndex_ + location + n - 1) % n + n) % n;
}

// Profiles are compared by id, not by pointer. Null entries in profiles_ never match, and a null
// or unknown profile gives kNotFound.
std::int64_t ZANSideViewCarouselView::profileIndexForProfile(const Profile& profile) const {
  if (!profile) return kNotFound;
  const auto id = profile->sideViewProfileID();
  for (std::size_t i = 0; i < profiles_.size(); ++i) {
    if (profiles_[i] && profiles_[i]->sideViewProfileID() == id) return static_cast<std::int64_t>(i);
  }
  return kNotFound;
}

void ZANSideViewCarouselView::updateProfileCount() {
  profiles_.clear();
  auto source = dataSource_.lock();
  // With no data source, or a negative count, there are no profiles. Entries are cached as given
  // and may be null.
  const std::int64_t n = source ? std::max<std::int64_t>(source->numberOfProfilesInSideViewContainer(*this), 0) : 0;
  for (std::int64_t i = 0; i < n; ++i) profiles_.push_back(source->sideViewContainer(*this, i));
  // An index beyond the new count falls back to 0. This includes n = 0, where it stays 0.
  if (selectedIndex_ >= n) selectedIndex_ = 0;
  for (const auto& item : items_)
    if (item) item->setCarouselProfileCount(n);
}

// In modes 1 and 2 only the selected item, at location 1, takes touches.
bool ZANSideViewCarouselView::itemShouldBeEnabled(const ZANSideViewCarouselItem& item) const {
  return viewMode_ == 0 || item.location() == 1;
}

// Only mode 2 hides items, and never the selected one.
bool ZANSideViewCarouselView::itemShouldBeHidden(const ZANSideViewCarouselItem& item) const {
  return item.location() != 1 && viewMode_ == 2;
}

// --- Turning ------------------------------------------------------------------------------------

std::shared_ptr<ZANSideViewCarouselItemTransition> ZANSideViewCarouselView::makeTransition(
    const Item& item, std::int64_t from, std::int64_t to, std::int64_t overshoot) {
  return std::make_shared<ZANSideViewCarouselItemTransition>(
      std::static_pointer_cast<View>(shared_from_this()), background_, item, from, to, overshoot);
}

// A negative shift moves every item that many locations lower, bringing following profiles into
// view. A shift of +1 moves them one higher, bringing back the previous profile. Each transition
// is tweened to 0 at once, so its views are in place before any progress is applied.
ZANSideViewCarouselView::Transitions ZANSideViewCarouselView::transitionsWithShift(std::int64_t shift) {
  Transitions transitions;
  if (shift == 0) return transitions;
  auto clampLocation = [](std::int64_t location) { return std::clamp<std::int64_t>(location, 0, kLocations - 1); };
  for (std::int64_t location = 0; location < kLocations; ++location) {
    // At the clamp these items would neither move nor have anywhere to go: location 0 for a
    // leftward shift, location 4 for a rightward one.
    if ((shift < 0 && location == 0) || (shift == 1 && location == kLocations - 1)) continue;
    auto item = carouselItemForLocation(location);
    if (!item) continue;
    const std::int64_t to = clampLocation(location + shift);
    // The overshoot is one more shift past the target. For example, shift -1 from location 3 gives
    // to 2 and overshoot 1; from location 1 it gives to 0 and overshoot 0.
    auto transition = makeTransition(item, location, to, clampLocation(to + shift));
    transition->tween(0);
    transitions.push_back(std::move(transition));
  }
  // A turn of several steps needs profiles beyond the one at location 4. Each of these enters from
  // location 4. For example, shift -3 sends the old location 4 item to 1 and the new items with k
  // = 1 and 2 to locations 2 and 3.
  if (shift <= -2 && !profiles_.empty()) {
    const std::int64_t n = profileCount();
    const std::int64_t last = profileIndexForLocation(kLocations - 1);
    for (std::int64_t k = 1; k <= -shift - 1; ++k) {
      auto item = generateItemForProfileIndex((last + k) % n);
      if (!item) continue;
      item->setLocation(kLocations - 1);
      item->setEnabled(itemShouldBeEnabled(*item));
      item->setHidden(itemShouldBeHidden(*item));
      const std::int64_t to = clampLocation(5 + shift + (k - 1));
      auto transition = makeTransition(item, kLocations - 1, to, clampLocation(to + shift));
      transition->tween(0);
      transitions.push_back(std::move(transition));
    }
  }
  return transitions;
}

void ZANSideViewCarouselView::performTransitions(const Transitions& transitions, bool complete, bool shouldSelect,
                                                 bool shouldNotify, double duration) {
  // The old slots are copied so that items no transition moved keep their places after items_ is
  // rebuilt.
  auto left = items_;
  items_ = {};
  for (const auto& transition : transitions) {
    const auto& item = transition->item();
    // The slot the item held before the move is freed, so the item is not restored there
    // afterwards.
    if (item->location() >= 0 && item->location() < kLocations) left[static_cast<std::size_t>(item->location())] = nullptr;
    const std::int64_t location = complete ? transition->toLocation() : transition->fromLocation();
    item->setLocation(location);
    // Items that end at location 0 or 4 are not kept; only the on-screen locations 1 to 3 are
    // refilled from the transitions.
    if (location != 0 && location != kLocations - 1) items_[static_cast<std::size_t>(location)] = item;
  }
  for (std::size_t location = 0; location < left.size(); ++location) {
    if (left[location] && !items_[location]) items_[location] = left[location];
  }
  // The selection changes before the animation starts. This makes selectedIndex_ match the new
  // items_ layout that profileIndexForLocation and later calls rely on.
  if (complete && shouldSelect && items_[1]) internalSetSelectedProfile(items_[1]->profile(), shouldNotify);

  auto self = std::static_pointer_cast<ZANSideViewCarouselView>(shared_from_this());
  // Tweening to 1 runs each transition to its target, and tweening to 0 back to its start. The
  // carousel's own pointer in the completion keeps it alive until the animation ends.
  platform::ui::ViewAnimation::animate(
      duration, 0, platform::ui::view_animation_option::kCurveEaseOut,
      [&transitions, complete] {
        for (const auto& transition : transitions) transition->tween(complete ? 1 : 0);
      },
      [self, complete, shouldSelect, shouldNotify](bool) {
        self->removeNonVisibleCarouselItems();
        // The finishing callback goes out only for a completed selection that asked for
        // notification; the staging slots are dropped in every case.
        if (!(complete && shouldSelect && shouldNotify)) return;
        if (auto delegate = self->delegate_.lock()) {
          if (delegate->respondsToDidFinishSelectingProfile()) delegate->carouselViewDidFinishSelectingProfile(*self);
        }
      });
}

void ZANSideViewCarouselView::animateTransitionToProfile(const Profile& profile, bool shouldNotify) {
  const std::int64_t index = profileIndexForProfile(profile);
  if (index == kNotFound) return;
  const std::int64_t n = profileCount();
  // Between -(n - 1) and 0: the carousel always turns leftwards to reach a profile.
  const std::int64_t shift = (selectedIndex_ - (n + index)) % n;
  performTransitions(transitionsWithShift(shift), true, true, shouldNotify, kTapTurnDuration);
}

void ZANSideViewCarouselView::internalSetSelectedProfile(const Profile& profile, bool notifyDelegate) {
  const std::int64_t index = profileIndexForProfile(profile);
  // An unknown profile, or the one already at selectedIndex_, returns before anything changes, so
  // selectedProfile_ keeps its old object in that case.
  if (index == kNotFound || index == selectedIndex_) return;
  selectedProfile_ = profile;
  selectedIndex_ = index;
  updateAccessibilityElements();
  // The layout-change notice is posted only while the carousel is in a window and visible.
  if (window() && !isHidden())
    platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::LayoutChanged,
                                                std::shared_ptr<platform::ui::Accessible>(summaryView_));
  if (!notifyDelegate) return;
  if (auto delegate = delegate_.lock()) {
    if (delegate->respondsToDidSelectProfile()) delegate->carouselViewDidSelectProfile(*this, selectedProfile_, selectedIndex_);
  }
}

void ZANSideViewCarouselView::avatarTouched(platform::ui::Control& sender) {
  // Only avatar views are wired to this action. Any other sender is ignored.
  auto* avatar = dynamic_cast<ZANSideViewAvatarView*>(&sender);
  if (!avatar) return;
  animateTransitionToProfile(avatar->profile(), true);
}

void ZANSideViewCarouselView::chevronTouched() {
  // A hidden chevron means mode 2, where switching is off, so label taps routed here do nothing
  // too.
  if (chevron_->isHidden()) return;
  const bool selected = !chevron_->isSelected();
  chevron_->setSelected(selected);
  setViewMode(selected ? 1 : 0);
  if (auto delegate = delegate_.lock()) {
    if (delegate->respondsToWillChangeViewMode()) delegate->carouselViewWillChangeViewMode(*this, viewMode_);
  }
  updateAccessibilityElements();
}

// --- Pan ----------------------------------------------------------------------------------------

bool ZANSideViewCarouselView::panShouldBegin() const { return viewMode_ == 0 && profiles_.size() >= 2; }

// Returning true makes every ZANPanelPanGestureRecognizer wait for this carousel's pan to fail
// first.
bool ZANSideViewCarouselView::panShouldBeRequiredToFailBy(GestureRecognizer& other) {
  return dynamic_cast<ZANPanelPanGestureRecognizer*>(&other) != nullptr;
}

void ZANSideViewCarouselView::handlePan(GestureRecognizer& recognizer) {
  auto& pan = static_cast<platform::ui::PanGestureRecognizer&>(recognizer);
  switch (pan.state()) {
    case GestureRecognizerState::Began: panBegan(pan); break;
    case GestureRecognizerState::Changed: panChanged(pan); break;
    case GestureRecognizerState::Ended: panEnded(pan); break;
    case GestureRecognizerState::Cancelled:
    // A cancelled or failed pan settles back to where it started.
    case GestureRecognizerState::Failed: finishPan(false); break;
    default: break;
  }
}

void ZANSideViewCarouselView::panBegan(platform::ui::PanGestureRecognizer& pan) {
  const auto& a = items_[1];
  const auto& b = items_[2];
  // Without both a selected and a next item there is nothing to drag against, and direction 0
  // makes panChanged ignore the pan.
  if (!a || !b) {
    panDirection_ = 0;
    return;
  }
  const auto& selected = a->avatarView();
  const auto& next = b->avatarView();
  // One full step of progress equals the distance between the selected avatar's centre and the
  // next avatar's centre.
  panTrackDistance_ = next->center().x - selected->center().x;
  const double x = pan.locationInView(this).x;
  if (x <= selected->frame().maxX() + kPanEdgeSlop)
    panDirection_ = 2;
  else if (x > next->frame().minX() - kPanEdgeSlop)
    panDirection_ = 1;
  else
    panDirection_ = 3;
}

void ZANSideViewCarouselView::panChanged(platform::ui::PanGestureRecognizer& pan) {
  // A zero distance would divide by zero, so such a pan is ignored like direction 0.
  if (panDirection_ == 0 || panTrackDistance_ == 0) return;
  const double tx = pan.translationInView(this).x;
  double p = std::fabs(tx) / panTrackDistance_;
  // Past one step, the progress grows logarithmically. For example, dragging two steps gives ln 2
  // + 1 ≈ 1.69, which tweens towards the overshoot location.
  if (p > 1) p = std::log(p) + 1;  // damps the overshoot
  switch (panDirection_) {
    case 1: p = tx >= 0 ? 0 : -p; break;
    case 2: p = tx <= 0 ? 0 : p; break;
    default: p = tx < 0 ? -p : (tx > 0 ? p : 0); break;
  }
  // Negative progress is a leftward drag. Whenever the sign changes, including on the first move
  // from rest, the staging slots are dropped and new one-step transitions are built for the new
  // direction.
  if ((p < 0 && lastPanProgress_ >= 0) || (p > 0 && lastPanProgress_ <= 0)) {
    removeNonVisibleCarouselItems();
    panTransitions_ = transitionsWithShift(p < 0 ? -1 : 1);
  }
  for (const auto& transition : panTransitions_) transition->tween(std::fabs(p));
  lastPanProgress_ = p;
}

void ZANSideViewCarouselView::panEnded(platform::ui::PanGestureRecognizer& pan) {
  const double vx = pan.velocityInView(this).x;
  bool complete;
  // For example, a slow release at 0.7 of a step completes, but one at 0.5 settles back. A fast
  // fling completes only if it moves the same way as the drag so far.
  if (std::fabs(vx) < kZANCarouselFlingVelocity)
    complete = std::fabs(lastPanProgress_) > kZANCarouselCompleteShare;
  else
    complete = (vx <= 0 && lastPanProgress_ < 0) || (vx > 0 && lastPanProgress_ > 0);
  finishPan(complete);
}

void ZANSideViewCarouselView::finishPan(bool complete) {
  // A pan that never moved has no transitions, and performing them only drops the staging slots. A
  // completed pan selects the item now at location 1 and notifies the delegate.
  performTransitions(panTransitions_, complete, true, true, kPanFinishDuration);
  // Resetting the progress lets the next pan's first move build new transitions, and clearing them
  // ends isPanning().
  lastPanProgress_ = 0;
  panTransitions_.clear();
  updateAccessibilityElements();
}

// --- Layout and accessibility -------------------------------------------------------------------

void ZANSideViewCarouselView::layoutSubviews() {
  View::layoutSubviews();
  const Rect bounds = this->bounds();
  // lastBounds_ starts at -1 values, so the first layout always places the items. During a pan the
  // items are left alone so layout doesn't fight the drag.
  if (bounds != lastBounds_) {
    lastBounds_ = bounds;
    if (!isPanning()) updateVisibleCarouselItems();
  }
  summaryView_->setFrame(bounds);
  updateAccessibilityElements();
  const double v = viewportHeight_;
  const double o = viewportOutset_;
  // The container extends by the outset on each side and is centred vertically on the bounds. For
  // example, bounds of 320 by 152 with height 152 and outset 20 give {-20, -20, 360, 192}. Both
  // values default to 0, which gives it no height.
  background_->setFrame({bounds.origin.x - o, bounds.origin.y - (v + 2 * o - bounds.size.height) / 2,
                         bounds.size.width + 2 * o, v + 2 * o});
  background_->setNeedsLayout();
}

bool ZANSideViewCarouselView::locationShouldReceiveAccessibilityFocus(std::int64_t location) const {
  // With two profiles, location 3 wraps round to the selected profile again, so it takes no focus;
  // with one profile location 2 takes none either.
  if (location == 2) return profiles_.size() >= 2;
  if (location == 3) return profiles_.size() >= 3;
  return true;
}

std::string ZANSideViewCarouselView::accessibilityLabelForProfile(const ZANSideViewProfileProtocol& profile) {
  std::string label;
  // Parts present are joined as "name, e-mail, " followed by the spoken notification text. When
  // the profile does not answer that, the notification count is used instead.
  if (auto name = profile.sideViewProfileDisplayName()) label += *name + ", ";
  if (auto email = profile.sideViewProfileEmail()) label += *email + ", ";
  if (profile.respondsToNotificationAccessibilityLabel()) {
    if (auto spoken = profile.sideViewProfileNotificationAccessibilityLabel()) label += *spoken;
  } else if (auto count = profile.sideViewProfileNotificationCount()) {
    label += std::to_string(*count);
  }
  return label;
}

void ZANSideViewCarouselView::updateAccessibilityElements() {
  Profile selected;
  // Location 1 maps to selectedIndex_. A null cached profile gives an empty name and e-mail.
  if (!profiles_.empty()) selected = profiles_[static_cast<std::size_t>(profileIndexForLocation(1))];
  const std::string name = selected ? selected->sideViewProfileDisplayName().value_or("") : "";
  const std::string email = selected ? selected->sideViewProfileEmail().value_or("") : "";
  const std::string format = ZANResourcesPanel::panelCarouselViewHeaderAccessibilityTemplateString().value_or("%@, %@");
  // A missing template or a failed format falls back to "%@, %@" with the same name and e-mail.
  std::string summary = platform::format(format, name, email).value_or(platform::format("%@, %@", name, email).value_or(""));
  if (selected && selected->respondsToNotificationAccessibilityLabel()) {
    if (auto spoken = selected->sideViewProfileNotificationAccessibilityLabel()) summary += ", " + *spoken;
  }
  summaryView_->setAccessibilityLabel(summary);

  accessibilityElements_.clear();
  accessibilityElements_.push_back(summaryView_);
  // The focus order is the summary, then the enabled small avatars at locations 2 and 3 that may
  // take focus, then the chevron last.
  for (std::int64_t location : {2, 3}) {
    const auto& item = items_[static_cast<std::size_t>(location)];
    if (!item || !item->isEnabled() || !locationShouldReceiveAccessibilityFocus(location)) continue;
    const auto& avatar = item->avatarView();
    if (item->profile()) avatar->setAccessibilityLabel(accessibilityLabelForProfile(*item->profile()));
    avatar->setAccessibilityHint(ZANResourcesPanel::panelCarouselViewHeaderSelectAccountAccessibilityHintString());
    avatar->setAccessibilityTraits(avatar->accessibilityTraits() | platform::ui::kAccessibilityTraitButton);
    avatar->setIsAccessibilityElement(true);
    accessibilityElements_.push_back(avatar);
  }
  accessibilityElements_.push_back(chevron_);
}

std::shared_ptr<platform::ui::Accessible> ZANSideViewCarouselView::accessibilityElement(std::size_t index) const {
  return index < accessibilityElements_.size() ? accessibilityElements_[index] : nullptr;
}

std::optional<std::size_t> ZANSideViewCarouselView::indexOfAccessibilityElement(
    const platform::ui::Accessible& element) const {
  // Elements are matched by identity (address), not by value. One not in the list gives nullopt.
  for (std::size_t i = 0; i < accessibilityElements_.size(); ++i)
    if (accessibilityElements_[i].get() == &element) return i;
  return std::nullopt;
}
