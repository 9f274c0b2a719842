// The flexible header as a view: creation, heights, shadow, scroll phase, how a shift becomes a
// frame, behaviour settings, the status bar shifter's callbacks, rotation and touches.
#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/assert.h"
#include "platform/base/format.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/color/system_colors.h"
#include "platform/ui/geometry/path.h"

using platform::ui::Color;
using platform::ui::Layer;
using platform::ui::Transaction;

namespace {

// The shadow grows over the first 8 points of content under the header.
constexpr double kShadowRampLength = 8;
// The strip a header that collapses to the status bar leaves under it.
constexpr double kStatusBarHeight = PVXStatusBarShifter::kStatusBarHeight;

// Colour, offset and radius are fixed here, but opacity starts at zero. fhv_accumulatorDidChange
// later sets the visible opacity from the shadow intensity.
void applyBuiltInShadow(Layer& layer) {
  layer.setShadowColor(Color::black());
  layer.setShadowOffset({0, 1});
  layer.setShadowRadius(4);
  layer.setShadowOpacity(0);
}

}  // namespace

// The shifter holds its delegate weakly; the header owns both the shifter and this bridge, so the
// bridge's plain pointer never outlives the header.
class PVXFlexibleHeaderView::ShifterDelegate : public PVXStatusBarShifterDelegate {
 public:
  // Forwards the shifter's two callbacks to the header's own methods of the same names.
  explicit ShifterDelegate(PVXFlexibleHeaderView& header) : header_(header) {}
  void statusBarShifterNeedsStatusBarAppearanceUpdate(PVXStatusBarShifter& shifter) override {
    header_.statusBarShifterNeedsStatusBarAppearanceUpdate(shifter);
  }
  void statusBarShifter(PVXStatusBarShifter& shifter, const std::shared_ptr<View>& view) override {
    header_.statusBarShifter(shifter, view);
  }

 private:
  PVXFlexibleHeaderView& header_;
};

// The bridge is a shared pointer because the shifter keeps only a weak reference to it; the
// header's member keeps it alive.
PVXFlexibleHeaderView::PVXFlexibleHeaderView(Rect frame)
    : View(frame),
      statusBarShifter_(std::make_unique<PVXStatusBarShifter>()),
      shifterDelegate_(std::make_shared<ShifterDelegate>(*this)) {
  statusBarShifter_->setDelegate(shifterDelegate_);

  defaultShadowLayer_ = std::make_shared<Layer>();
  applyBuiltInShadow(*defaultShadowLayer_);
  defaultShadowLayer_->setHidden(true);
  layer()->addSublayer(defaultShadowLayer_);
  customShadowLayer_ = std::make_shared<Layer>();
  customShadowLayer_->setHidden(true);
  layer()->addSublayer(customShadowLayer_);

  // The content view follows the header's size through its autoresizing mask. make() adds it as a
  // subview once the header is held by a shared pointer.
  contentView_ = std::make_shared<View>(bounds());
  contentView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);

  setBackgroundColor(platform::ui::system_color::lightGray);
  defaultShadowLayer_->setBackgroundColor(platform::ui::system_color::lightGray);
  // The header's own layer carries the shadow too. It is the layer that receives the opacity while
  // both shadow layers are hidden.
  applyBuiltInShadow(*layer());
}

std::shared_ptr<PVXFlexibleHeaderView> PVXFlexibleHeaderView::make(Rect frame) {
  auto header = std::make_shared<PVXFlexibleHeaderView>(frame);
  header->addSubview(header->contentView_);
  return header;
}

PVXFlexibleHeaderView::~PVXFlexibleHeaderView() { fhv_stopDisplayLink(); }

// --- Derived values -----------------------------------------------------------------------------

bool PVXFlexibleHeaderView::hidesStatusBarWhenCollapsed() const {
  // True only for the with-status-bar behaviour, and never while the tracked scroll view pages.
  if (shiftBehavior_ != ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar) return false;
  ScrollView* scrollView = tracked();
  return !(scrollView && scrollView->isPagingEnabled());
}

// While the overlap hint is set, exactly one of this and fhv_shouldAllowShifting is true; without
// the hint both are false.
bool PVXFlexibleHeaderView::fhv_shouldCollapseToStatusBar() const {
  return !hidesStatusBarWhenCollapsed() && statusBarHintCanOverlapHeader_;
}

bool PVXFlexibleHeaderView::fhv_shouldAllowShifting() const {
  return hidesStatusBarWhenCollapsed() && statusBarHintCanOverlapHeader_;
}

// The largest shift the accumulator may apply: the minimum height, less the status bar strip the
// header leaves when it collapses to the status bar.
double PVXFlexibleHeaderView::fhv_accumulatorMax() const {
  return minimumHeight_ - (fhv_shouldCollapseToStatusBar() ? kStatusBarHeight : 0);
}

bool PVXFlexibleHeaderView::fhv_canShiftOffscreen() const {
  if (shiftBehavior_ != ZANFlexibleHeaderShiftBehaviorEnabled &&
      shiftBehavior_ != ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar)
    return false;
  ScrollView* scrollView = tracked();
  return !(scrollView && scrollView->isPagingEnabled());
}

// --- Heights ------------------------------------------------------------------------------------

platform::ui::Size PVXFlexibleHeaderView::sizeThatFits(Size size) const { return {size.width, minimumHeight_}; }

// The two height setters keep the maximum at least the minimum by calling each other. The equality
// check at the top of each ends the exchange, which then lays out once; a minimum of 120 with a
// maximum of 100 raises the maximum to 120.
void PVXFlexibleHeaderView::setMinimumHeight(double height) {
  if (height == minimumHeight_) return;
  minimumHeight_ = height;
  if (maximumHeight_ < minimumHeight_)
    setMaximumHeight(minimumHeight_);
  else
    fhv_updateLayout();
}

void PVXFlexibleHeaderView::setMaximumHeight(double height) {
  if (height == maximumHeight_) return;
  // The content offset is read before the insets come off and again after, so the code can tell
  // whether re-adding them moved the content.
  auto scrollView = trackingScrollView();
  const Point before = scrollView ? scrollView->contentOffset() : Point{};
  fhv_removeInsetsFromScrollView(scrollView);
  maximumHeight_ = height;
  const Point between = scrollView ? scrollView->contentOffset() : Point{};
  fhv_addInsetsToScrollView(scrollView);
  // If adding the new insets left the offset where removal put it, the earlier offset is restored,
  // but never above the new top inset: a before.y of -100 with a top inset of 60 becomes -60.
  if (scrollView && scrollView->contentOffset() == between)
    scrollView->setContentOffset({before.x, std::max(before.y, -scrollView->contentInset().top)});
  if (maximumHeight_ < minimumHeight_)
    setMinimumHeight(maximumHeight_);
  else
    fhv_updateLayout();
}

// --- Behaviour ----------------------------------------------------------------------------------

void PVXFlexibleHeaderView::setShiftBehavior(std::int64_t behavior) {
  if (behavior == shiftBehavior_) return;
  shiftBehavior_ = behavior;
  statusBarShifter_->setEnabled(fhv_shouldAllowShifting());
  // Clearing wantsToBeHidden_ and starting the display link lets a header that was shifted away
  // come back.
  if (behavior == ZANFlexibleHeaderShiftBehaviorDisabled) {
    // A shifted header comes back.
    wantsToBeHidden_ = false;
    fhv_startDisplayLink();
  }
}

void PVXFlexibleHeaderView::setstatusBarHintCanOverlapHeader(bool can) {
  if (can == statusBarHintCanOverlapHeader_) return;
  statusBarHintCanOverlapHeader_ = can;
  statusBarShifter_->setEnabled(fhv_shouldAllowShifting());
  fhv_startDisplayLink();
}

void PVXFlexibleHeaderView::setContentIsTranslucent(bool translucent) {
  contentIsTranslucent_ = translucent;
  statusBarShifter_->setSnapshottingEnabled(!translucent);
}

void PVXFlexibleHeaderView::setInFrontOfInfiniteContent(bool inFront) {
  if (inFront == inFrontOfInfiniteContent_) return;
  inFrontOfInfiniteContent_ = inFront;
  fhv_updateLayout();
}

// --- Shadow -------------------------------------------------------------------------------------

void PVXFlexibleHeaderView::setVisibleShadowOpacity(float opacity) {
  visibleShadowOpacity_ = opacity;
  // Reapplies the opacity at once through the current shift, instead of waiting for the next
  // scroll.
  fhv_accumulatorDidChange();
}

void PVXFlexibleHeaderView::setShadowLayer(const std::shared_ptr<Layer>& shadowLayer,
                                           ShadowIntensityChangeBlock intensityDidChangeBlock) {
  shadowIntensityChangeBlock_ = std::move(intensityDidChangeBlock);
  // Whether the layer passed in is null or not, the header's own layer stops showing a shadow once
  // this is called.
  layer()->setShadowOpacity(0);
  if (shadowLayer != shadowLayer_) {
    if (shadowLayer_) shadowLayer_->removeFromSuperlayer();
    shadowLayer_ = shadowLayer;
  }
  // A custom layer is shown inside customShadowLayer_; with none, the default shadow layer is
  // shown instead.
  if (shadowLayer_) {
    defaultShadowLayer_->setHidden(true);
    customShadowLayer_->setHidden(false);
    customShadowLayer_->addSublayer(shadowLayer_);
  } else {
    defaultShadowLayer_->setHidden(false);
    customShadowLayer_->setHidden(true);
  }
}

// --- Applying the shift -------------------------------------------------------------------------

double PVXFlexibleHeaderView::shadowIntensityForShift(double shift) const {
  // The projected edge is measured only where the answer depends on it.
  auto projected = [this] { return std::clamp(fhv_projectedHeaderBottomEdge(), 0.0, kShadowRampLength); };
  // With a minimum of 76 and a shift of 72, remaining is 4. In front of infinite content the
  // intensity is 4/8 = 0.5; otherwise the smaller of 4 and the clamped projected bottom edge is
  // divided by 8.
  if (hidesStatusBarWhenCollapsed()) {
    const double remaining = std::clamp(minimumHeight_ - shift, 0.0, kShadowRampLength);
    if (inFrontOfInfiniteContent_ || remaining == 0) return remaining / kShadowRampLength;
    return std::min(remaining, projected()) / kShadowRampLength;
  }
  // When the status bar is not hidden on collapse, infinite content gives full intensity;
  // otherwise a projected bottom edge of 2 gives 0.25.
  return inFrontOfInfiniteContent_ ? 1 : projected() / kShadowRampLength;
}

// Describes a layout for any height and shift without changing state, in the field order
// fhv_commitAccumulatorToFrame uses for committed_.
PVXFlexibleHeaderView::CommittedLayout PVXFlexibleHeaderView::layoutFor(double height, double shift) const {
  return {height,
          shift,
          std::min(shiftAccumulator_, PVXStatusBarShifter::kStatusBarHeight),
          shadowIntensityForShift(shift),
          minimumHeight_,
          maximumHeight_,
          tracked()};
}

void PVXFlexibleHeaderView::fhv_accumulatorDidChange() {
  ScrollView* scrollView = tracked();
  if (!scrollView) {
    layer()->setShadowOpacity(visibleShadowOpacity_);
    return;
  }
  // The accumulator can exceed the most the header may shift, so it is clamped first.
  const double shift = std::min(fhv_accumulatorMax(), shiftAccumulator_);
  const double intensity = shadowIntensityForShift(shift);
  const double opacity = intensity * visibleShadowOpacity_;
  // Opacity goes to the header's own layer only while both shadow layers are hidden.
  if (defaultShadowLayer_->isHidden() && customShadowLayer_->isHidden())
    layer()->setShadowOpacity(opacity);
  else
    defaultShadowLayer_->setShadowOpacity(opacity);
  shadowIntensity_ = intensity;
  if (shadowIntensityChangeBlock_) shadowIntensityChangeBlock_(shadowLayer_, intensity);

  statusBarShifter_->setOffset(shift);

  // The header hides once it has shifted by its full minimum height.
  const bool hide = shift >= minimumHeight_;
  if (hide != isHidden()) setHidden(hide);

  // The indicator inset is adjusted by difference: the previous injection comes off and the
  // visible header height goes on. A frame 120 high shifted by 30 injects 90; if 100 was injected
  // before, the top inset drops by 10.
  if (trackingInfo_) {
    auto indicators = scrollView->scrollIndicatorInsets();
    indicators.top -= trackingInfo_->injectedTopScrollIndicatorInset();
    trackingInfo_->setInjectedTopScrollIndicatorInset(frame().height() - shift);
    indicators.top += trackingInfo_->injectedTopScrollIndicatorInset();
    scrollView->setScrollIndicatorInsets(indicators);
  }
}

void PVXFlexibleHeaderView::fhv_commitAccumulatorToFrame() {
  Point position = center();
  // The centre is placed so the top edge sits at minus the clamped shift: a height of 100 and a
  // shift of 30 give a centre y of 20 and a top of -30.
  position.y = bounds().height() / 2 - std::min(fhv_accumulatorMax(), shiftAccumulator_);
  setCenter(position);
  // The phase is measured from the frame just set. The delegate is told last, after committed_ and
  // committedCenter_ hold the new values.
  fhv_accumulatorDidChange();
  fhv_recalculatePhase();
  statusBarShifter_->setOffset(shiftAccumulator_);
  committed_ = {bounds().height(),
                std::min(fhv_accumulatorMax(), shiftAccumulator_),
                std::min(shiftAccumulator_, PVXStatusBarShifter::kStatusBarHeight),
                shadowIntensity_,
                minimumHeight_,
                maximumHeight_,
                tracked()};
  committedCenter_ = center();
  if (auto delegate = delegate_.lock()) delegate->flexibleHeaderViewFrameDidChange(*this);
}

// The phase comes from the frame alone: a top above zero means shifting, a height below the
// maximum means collapsing, and anything else means over-extending.
void PVXFlexibleHeaderView::fhv_recalculatePhase() {
  const Rect f = frame();
  const double top = f.minY(), height = f.height();
  if (top < 0) {
    const double distance = minimumHeight_ - (fhv_shouldCollapseToStatusBar() ? kStatusBarHeight : 0);
    scrollPhase_ = ZANFlexibleHeaderScrollPhaseShifting;
    scrollPhaseValue_ = top + minimumHeight_;
    // With a minimum of 56, no status bar collapse and a top of -28, the value is 28 and the
    // percentage 0.5. A distance of zero gives 0.
    scrollPhasePercentage_ = distance > 0 ? -top / distance : 0;
  } else if (height < maximumHeight_) {
    scrollPhase_ = ZANFlexibleHeaderScrollPhaseCollapsing;
    scrollPhaseValue_ = height;
    // A height of 90 between a minimum of 56 and a maximum of 124 gives 34 over 68, so 0.5. Equal
    // heights give 0 instead of dividing by zero.
    scrollPhasePercentage_ =
        maximumHeight_ == minimumHeight_ ? 0 : (height - minimumHeight_) / (maximumHeight_ - minimumHeight_);
  } else {
    scrollPhase_ = ZANFlexibleHeaderScrollPhaseOverExtending;
    scrollPhaseValue_ = height;
    // A height of 150 with a maximum of 100 gives 1.5; a height equal to the maximum gives exactly
    // 1.
    scrollPhasePercentage_ = maximumHeight_ > 0 ? (height - maximumHeight_) / maximumHeight_ + 1 : 0;
  }
}

// --- Status bar shifter -------------------------------------------------------------------------

void PVXFlexibleHeaderView::statusBarShifterNeedsStatusBarAppearanceUpdate(PVXStatusBarShifter&) {
  // The flag stays set only while the delegate updates the status bar appearance. The offset taken
  // before the update lets the scroll view be put back afterwards.
  isChangingStatusBarVisibility_ = true;
  auto scrollView = trackingScrollView();
  const Point offset = scrollView ? scrollView->contentOffset() : Point{};
  if (auto delegate = delegate_.lock()) delegate->flexibleHeaderViewNeedsStatusBarAppearanceUpdate(*this);
  // Put back only when the update moved the content: setting the same offset would stop a
  // deceleration in its tracks.
  if (scrollView && scrollView->contentOffset() != offset) scrollView->setContentOffset(offset);
  isChangingStatusBarVisibility_ = false;
}

void PVXFlexibleHeaderView::statusBarShifter(PVXStatusBarShifter&, const std::shared_ptr<View>& view) {
  // A null view from the shifter is ignored; any other is added above the header's existing
  // subviews.
  if (view) addSubview(view);
}

// --- Rotation -----------------------------------------------------------------------------------

void PVXFlexibleHeaderView::failUnbalancedRotation(const char* operation, const char* missing, const char* function,
                                                   int line) const {
  // If formatting the %@ message yields nothing, a fixed text stands in. Release builds print it
  // to stderr and carry on; debug builds stop at an assertion.
  const std::string message = platform::format("Call to %@::%@ not matched by a call to %@.",
                                               "PVXFlexibleHeaderView", operation, missing)
                                  .value_or("Unbalanced rotation call.");
#ifdef NDEBUG
  std::fprintf(stderr, "%s (%s, %s:%d)\n", message.c_str(), function, __FILE__, line);
#else
  platform::assertionFailed({function, __FILE__, line}, message);
#endif
}

void PVXFlexibleHeaderView::interfaceOrientationWillChange() {
  // A second will-change before the matching did-change is reported and ignored, which leaves the
  // first rotation in progress.
  if (interfaceOrientationIsChanging_) {
    failUnbalancedRotation("interfaceOrientationWillChange", "interfaceOrientationDidChange", __func__, __LINE__);
    return;
  }
  // While this flag is set, setFrame skips its layout, so a rotation's frame changes do not each
  // relayout the header.
  interfaceOrientationIsChanging_ = true;
  statusBarShifter_->interfaceOrientationWillChange();
}

void PVXFlexibleHeaderView::interfaceOrientationIsChanging() {
  if (!interfaceOrientationIsChanging_)
    failUnbalancedRotation("interfaceOrientationIsChanging", "interfaceOrientationWillChange", __func__, __LINE__);
}

void PVXFlexibleHeaderView::interfaceOrientationDidChange() {
  if (!interfaceOrientationIsChanging_) {
    failUnbalancedRotation("interfaceOrientationDidChange", "interfaceOrientationWillChange", __func__, __LINE__);
    return;
  }
  interfaceOrientationIsChanging_ = false;
  // The rotation itself is not a scroll.
  if (trackingScrollView()) {
    // The last offset is reset to the current one, so the next scroll measures from here and the
    // rotation's offset change is not counted as scrolling.
    shiftAccumulatorLastContentOffset_ = fhv_boundedContentOffset();
    shiftAccumulatorLastContentOffsetIsValid_ = true;
  }
  fhv_updateLayout();
  statusBarShifter_->interfaceOrientationDidChange();
}

void PVXFlexibleHeaderView::viewWillTransitionToSize(Size,
                                                     const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) {
  interfaceOrientationWillChange();
  // The blocks hold the header weakly, so if the header is released during the transition, its
  // callbacks are simply skipped.
  std::weak_ptr<View> weakSelf = weak_from_this();
  auto header = [weakSelf] { return std::static_pointer_cast<PVXFlexibleHeaderView>(weakSelf.lock()); };
  const bool kept = coordinator && coordinator->animateAlongsideTransition(
                                       [header](const platform::ui::TransitionCoordinatorContext&) {
                                         if (auto self = header()) self->interfaceOrientationIsChanging();
                                       },
                                       [header](const platform::ui::TransitionCoordinatorContext&) {
                                         if (auto self = header()) self->interfaceOrientationDidChange();
                                       });
  // Without a running transition the size change is already done.
  if (!kept) interfaceOrientationDidChange();
}

// --- View ---------------------------------------------------------------------------------------

void PVXFlexibleHeaderView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const double radius = layer()->shadowRadius();
  // The shadow path is widened by the radius on both sides: bounds 320 wide with a radius of 4
  // give a path starting at -4 that is 328 wide.
  layer()->setShadowPath(platform::ui::Path::rect(b.insetBy(-radius, 0)));
  // Actions are disabled so the shadow layers follow the bounds at once instead of animating.
  Transaction::begin();
  Transaction::setDisableActions(true);
  for (const auto& shadow : {defaultShadowLayer_, customShadowLayer_, shadowLayer_}) {
    if (!shadow) continue;
    shadow->setFrame(b);
    shadow->layoutIfNeeded();
  }
  Transaction::commit();
}

void PVXFlexibleHeaderView::setFrame(Rect frame) {
  View::setFrame(frame);
  if (!interfaceOrientationIsChanging_) fhv_updateLayout();
}

void PVXFlexibleHeaderView::didMoveToSuperview() {
  View::didMoveToSuperview();
  auto parent = superview();
  superviewWeak_ = parent;
  superviewPointer_ = parent.get();
}

void PVXFlexibleHeaderView::willMoveToSuperview(const std::shared_ptr<View>& newSuperview) {
  View::willMoveToSuperview(newSuperview);
  auto scrollView = trackingScrollView();
  // When the header moves into the tracked scroll view itself, it is translated down by the
  // content offset, so it starts at the visible top rather than at the content's origin.
  if (scrollView && newSuperview == scrollView)
    setTransform(platform::ui::AffineTransform::translation(0, scrollView->contentOffset().y));
}

std::shared_ptr<platform::ui::View> PVXFlexibleHeaderView::hitTest(Point point) {
  auto hit = View::hitTest(point);
  if (!hit) return hit;
  // The content view fills the header: a touch that lands on it and nothing inside it is a touch
  // on the header's background.
  const bool forwarded =
      hit.get() == this || hit == contentView_ || std::any_of(forwardingViews_.begin(), forwardingViews_.end(),
                                       [&](const std::weak_ptr<View>& view) { return view.lock() == hit; });
  if (!forwarded) return hit;
  // Touches on the header's background, its content view or a forwarding view go to the tracked
  // scroll view; when there is none, the result is null.
  return trackingScrollView();
}

void PVXFlexibleHeaderView::forwardTouchEventsForView(const std::shared_ptr<View>& view) {
  if (!view) return;
  // Expired entries are dropped first, and a view already in the list is not added twice.
  std::erase_if(forwardingViews_, [](const std::weak_ptr<View>& weak) { return weak.expired(); });
  for (const auto& weak : forwardingViews_)
    if (weak.lock() == view) return;
  forwardingViews_.push_back(view);
}

void PVXFlexibleHeaderView::stopForwardingTouchEventsForView(const std::shared_ptr<View>& view) {
  // Removes the given view and, in the same pass, any entry whose view is gone.
  std::erase_if(forwardingViews_, [&](const std::weak_ptr<View>& weak) {
    auto held = weak.lock();
    return !held || held == view;
  });
}
