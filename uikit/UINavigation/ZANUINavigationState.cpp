// The navigation state: its wrappers and views, the frames of content, header and footer, the
// viewport, the transition answers, the status bar and rotation, and the overlays.
#include "uikit/UINavigation/ZANUINavigationState.h"

#include <algorithm>
#include <cstdio>

#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/UINavigation/ZANUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationController.h"

using platform::ui::InterfaceOrientation;
using platform::ui::Rect;
using platform::ui::StatusBarStyle;
using platform::ui::ViewController;
using Op = ZANUIViewControllerOperation;

namespace {

// moveTopDown lowers the top edge and keeps the bottom: {0, 0, 320, 480} moved by 20 gives {0, 20,
// 320, 460}. cutBottom only shortens the rect.
Rect moveTopDown(Rect r, double d) { return Rect{r.origin.x, r.origin.y + d, r.size.width, r.size.height - d}; }
Rect cutBottom(Rect r, double d) { return Rect{r.origin.x, r.origin.y, r.size.width, r.size.height - d}; }

std::string describe(const ZANUINavigationStateDelegate::WrapperPointer& wrapper) {
  // A missing wrapper is described as "(null)".
  return wrapper ? wrapper->description() : "(null)";
}

}  // namespace

// A ZANUIViewController answers from its own optional, and false when it is unset; its
// edgesForExtendedLayout is not consulted. Any other controller extends when its top-edge bit is
// set.
bool zan_extendsToTopEdge(const ViewController& viewController) {
  if (const auto* kit = dynamic_cast<const ZANUIViewController*>(&viewController))
    return kit->extendsToTopEdge().value_or(false);
  return (viewController.edgesForExtendedLayout() & platform::ui::kRectEdgeTop) != 0;
}

ZANUINavigationState::ZANUINavigationState(const std::shared_ptr<platform::ui::View>& containerView)
    : containerView_(containerView) {}

std::shared_ptr<ZANUINavigationState> ZANUINavigationState::make(const std::shared_ptr<platform::ui::View>& containerView) {
  return std::make_shared<ZANUINavigationState>(containerView);
}

// Only the content, header and footer wrappers are copied, onto the same container view.
// Everything else is left as make sets it.
std::shared_ptr<ZANUINavigationState> ZANUINavigationState::copy() const {
  auto state = make(containerView());
  state->content_ = content_;
  state->header_ = header_;
  state->footer_ = footer_;
  return state;
}

std::string ZANUINavigationState::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<ZANUINavigationState: ") + address + "> {\n" +
         "  initiatingControllerWrapper: " + describe(initiating_) + ",\n" +
         "  viewControllerWrapper: " + describe(content_) + ",\n" +
         "  headerControllerWrapper: " + describe(header_) + ",\n" +
         "  footerControllerWrapper: " + describe(footer_) + "\n}";
}

ZANUINavigationState::ViewControllerPointer ZANUINavigationState::initiatingViewController() const {
  return initiating_ ? initiating_->viewController() : nullptr;
}

ZANUINavigationState::ViewControllerPointer ZANUINavigationState::contentViewController() const {
  return content_ ? content_->viewController() : nullptr;
}

// --- Views ---------------------------------------------------------------------------------------

ZANUINavigationState::ViewPointer ZANUINavigationState::view() {
  auto controller = contentViewController();
  return controller ? controller->view() : nullptr;
}

// A header the wrapper already gives for the container bounds is returned directly. Otherwise one
// is fetched from the navigation controller, stored in the wrapper and announced to it, so calling
// this can attach a header.
ZANUINavigationState::ViewPointer ZANUINavigationState::headerView() {
  if (!header_) return nullptr;
  if (auto header = header_->headerViewWithBounds(containerBounds())) return header;
  // No header is fetched without content, or while the content hides the header, has no view or is
  // transient.
  if (!content_ || *content_->hidesHeaderView() || !*content_->hasView() || *content_->isTransientController())
    return nullptr;
  auto controller = header_->viewController();
  auto container = controller ? zan_navigationController(*controller) : nullptr;
  if (!container) return nullptr;
  auto header = container->headerViewForController(controller);
  if (!header) return nullptr;
  header_->setHeaderView(header);
  header_->viewControllerDidReceiveHeaderView(header);
  return header;
}

ZANUINavigationState::ViewPointer ZANUINavigationState::footerView() {
  return footer_ ? footer_->footerViewWithBounds(containerBounds()) : nullptr;
}

// Both calls are made only for their side effect of loading and storing the views.
void ZANUINavigationState::loadViews() {
  (void)headerView();
  (void)footerView();
}

Rect ZANUINavigationState::containerBounds() const {
  auto container = containerView();
  return container ? container->bounds() : Rect{};
}

// --- Transition information ------------------------------------------------------------------------

std::int64_t ZANUINavigationState::transitionTypeForView() const {
  // A missing wrapper or an empty answer falls back to the default.
  if (content_)
    if (auto type = content_->transitionTypeForView()) return *type;
  return ZANUIViewControllerTransitionDefaultForView;
}

std::int64_t ZANUINavigationState::transitionTypeForHeader() const {
  if (header_)
    if (auto type = header_->transitionTypeForHeader()) return *type;
  // Without an answer from the header wrapper, content that shows horizontal header margins
  // selects type 3.
  if (content_ && content_->headerViewShowsHorizontalMargins().value_or(false)) return 3;
  return ZANUIViewControllerTransitionDefaultForHeader;
}

std::int64_t ZANUINavigationState::transitionTypeForFooter() const {
  if (footer_)
    if (auto type = footer_->transitionTypeForFooter()) return *type;
  return ZANUIViewControllerTransitionDefaultForFooter;
}

std::string ZANUINavigationState::transitionClass() const {
  if (initiating_)
    if (auto name = initiating_->transitionClass()) return *name;
  return kZANUINavigationDefaultStateTransitionClassName;
}

// --- Header and footer visibility --------------------------------------------------------------------

void ZANUINavigationState::setHeaderViewHidden(bool hidden, bool animated, Completion completion) {
  // The header wrapper's duration, when it gives one, overrides the bar default.
  double duration = ZANUINavigationStateBarAnimationDuration;
  if (header_)
    if (auto answer = header_->headerAnimationDuration()) duration = *answer;
  setHeaderViewHidden(hidden, animated, duration, std::move(completion));
}

void ZANUINavigationState::setHeaderViewHidden(bool hidden, bool animated, double duration, Completion completion) {
  // An unchanged state returns at once, and the completion is then never called.
  if (headerViewHidden_ == hidden) return;
  // Both viewports are computed around the flag change because viewport() reads headerViewHidden_.
  const Rect oldViewport = viewport();
  headerViewHidden_ = hidden;
  const Rect newViewport = viewport();
  auto content = view();
  auto header = headerView();
  auto container = containerView();
  const bool defaultStyle = platform::ui::Interface::shared().statusBarStyle() == StatusBarStyle::Default;
  const double statusBarShift = statusBarHeightFromHeight(currentStatusBarHeight());
  // A header being shown is added and placed offscreen first, so the animation brings it in from
  // there. The status-bar shift is 0 because statusBarHeightFromHeight returns 0.
  if (!hidden && header && container) {
    container->addSubview(header);
    Rect frame = frameForOffscreenHeaderView();
    if (defaultStyle) frame.origin.y -= statusBarShift;
    header->setFrame(frame);
  }
  viewportWillChangeAnimated(animated, oldViewport, newViewport);
  std::weak_ptr<ZANUINavigationState> weakSelf = weak_from_this();
  // The state is held weakly; if it is gone when the block runs, nothing moves. For a hidden
  // header, frameForHeaderView gives the offscreen frame.
  auto changes = [weakSelf, content, header, hidden, defaultStyle, statusBarShift, oldViewport, newViewport] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (header) {
      Rect frame = self->frameForHeaderView();
      if (hidden && defaultStyle) frame.origin.y -= statusBarShift;
      header->setFrame(frame);
    }
    const Rect viewFrame = self->frameForView();
    if (content) content->setFrame(viewFrame);
    self->updateOverlayViewFramesWithViewFrame(viewFrame);
    self->animateViewport(oldViewport, newViewport);
  };
  auto done = [weakSelf, header, hidden, animated, oldViewport, newViewport,
               completion = std::move(completion)](bool finished) {
    if (auto self = weakSelf.lock()) {
      // The header is removed if it is still hidden at the end, or if this call hid it and the
      // state now has a different header. A show that interrupts a hide therefore keeps it. The
      // completion runs even when the state is gone.
      if (header && (self->headerViewHidden_ || (hidden && self->headerView() != header))) header->removeFromSuperview();
      self->viewportDidChangeAnimated(animated, oldViewport, newViewport);
    }
    if (completion) completion(finished);
  };
  if (animated) {
    // Hiding eases in and showing eases out.
    krv_animateWithDuration(duration, 0, hidden ? KRVAnimationCurveKorvelEaseIn : KRVAnimationCurveKorvelEaseOut,
                            platform::ui::view_animation_option::kBeginFromCurrentState, changes, done);
  } else {
    changes();
    done(true);
  }
}

// This mirrors the header version, with the bar duration always, no completion, and removal only
// while the footer is still hidden.
void ZANUINavigationState::setFooterViewHidden(bool hidden, bool animated) {
  if (footerViewHidden_ == hidden) return;
  const Rect oldViewport = viewport();
  footerViewHidden_ = hidden;
  const Rect newViewport = viewport();
  auto content = view();
  auto footer = footerView();
  auto container = containerView();
  if (!hidden && footer && container) {
    container->addSubview(footer);
    footer->setFrame(frameForOffscreenFooterView());
  }
  viewportWillChangeAnimated(animated, oldViewport, newViewport);
  std::weak_ptr<ZANUINavigationState> weakSelf = weak_from_this();
  auto changes = [weakSelf, content, footer, oldViewport, newViewport] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (footer) footer->setFrame(self->frameForFooterView());
    const Rect viewFrame = self->frameForView();
    if (content) content->setFrame(viewFrame);
    self->updateOverlayViewFramesWithViewFrame(viewFrame);
    self->animateViewport(oldViewport, newViewport);
  };
  auto done = [weakSelf, footer, animated, oldViewport, newViewport](bool) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (footer && self->footerViewHidden_) footer->removeFromSuperview();
    self->viewportDidChangeAnimated(animated, oldViewport, newViewport);
  };
  if (animated) {
    krv_animateWithDuration(ZANUINavigationStateBarAnimationDuration, 0,
                            hidden ? KRVAnimationCurveKorvelEaseIn : KRVAnimationCurveKorvelEaseOut,
                            platform::ui::view_animation_option::kBeginFromCurrentState, changes, done);
  } else {
    changes();
    done(true);
  }
}

// --- Viewport ---------------------------------------------------------------------------------------------

Rect ZANUINavigationState::viewport() {
  // Only content that extends to the top edge is inset. A 480-high view with a 44 header and a 49
  // footer gives y 44 and height 387. Other content gets its full bounds.
  auto content = view();
  Rect result = content ? content->bounds() : Rect{};
  auto controller = contentViewController();
  if (controller && zan_extendsToTopEdge(*controller)) {
    result = moveTopDown(result, statusBarHeightFromHeight(currentStatusBarHeight()));
    if (!headerViewHidden_) result = moveTopDown(result, frameForHeaderView().size.height);
    if (!footerViewHidden_) result = cutBottom(result, frameForFooterView().size.height);
  }
  return result;
}

Rect ZANUINavigationState::maxViewport() {
  auto content = view();
  Rect result = content ? content->bounds() : Rect{};
  auto controller = contentViewController();
  if (controller && zan_extendsToTopEdge(*controller)) {
    result = moveTopDown(result, statusBarHeightFromHeight(currentStatusBarHeight()));
    if (!headerViewHidden_) result = moveTopDown(result, frameForHeaderView().size.height);
    // The footer height here comes from the wrapper's initial height rather than the current
    // frame, and only when there is a footer wrapper.
    if (!footerViewHidden_ && footer_) result = cutBottom(result, footer_->initialFooterHeight());
  }
  return result;
}

void ZANUINavigationState::viewportWillChangeAnimated(bool animated, Rect from, Rect to) {
  if (content_) content_->viewportWillChangeAnimated(animated, from, to);
}

void ZANUINavigationState::animateViewport(Rect from, Rect to) {
  if (content_) content_->animateViewportFrom(from, to);
}

void ZANUINavigationState::viewportDidChangeAnimated(bool animated, Rect from, Rect to) {
  if (content_) content_->viewportDidChangeAnimated(animated, from, to);
}

// --- Frames -------------------------------------------------------------------------------------------------

double ZANUINavigationState::currentStatusBarHeight() const { return ZANStatusBarHeight(); }

double ZANUINavigationState::statusBarHeightFromHeight(double height) const {
  // The platform's view controllers decide about the status bar themselves (they answer
  // preferredStatusBarStyle), so the status bar never pushes the content down here; the header
  // reaches behind it through its own status-bar offset instead.
  (void)height;
  return 0;
}

// Content extending to the top edge gets the whole container. Other content loses the visible
// header and footer, so a 480 container with a 44 header and a 49 footer gives y 44 and height
// 387.
Rect ZANUINavigationState::frameForViewWithStatusBarHeight(double height) {
  const Rect bounds = containerBounds();
  auto controller = contentViewController();
  if (controller && zan_extendsToTopEdge(*controller)) return bounds;
  Rect frame = moveTopDown(bounds, statusBarHeightFromHeight(height));
  if (auto header = headerView(); header && !headerViewHidden_) frame = moveTopDown(frame, heightOf(header));
  if (auto footer = footerView(); footer && !footerViewHidden_) {
    frame = cutBottom(frame, heightOf(footer));
    // The footer never leaves the content less than the footer wrapper's minimum (0), never a
    // negative height.
    frame.size.height = std::max(frame.size.height, footer_->minimumViewHeight());
  }
  return frame;
}

Rect ZANUINavigationState::frameForOffscreenView() {
  Rect frame = frameForView();
  frame.origin.y = containerBounds().size.height;
  // Type 2 also drops the view below the header's height.
  if (transitionTypeForHeader() == 2) frame.origin.y += heightOf(headerView());
  return frame;
}

// The wrapper's insets shrink the frame on all sides: left and right insets of 8 on a width of 320
// give x 8 and width 304.
Rect ZANUINavigationState::insetHeaderFrame(Rect frame) const {
  if (!header_) return frame;
  auto insets = header_->headerViewInsets();
  if (!insets) return frame;
  frame.origin.x += insets->left;
  frame.origin.y += insets->top;
  frame.size.width -= insets->left + insets->right;
  frame.size.height -= insets->top + insets->bottom;
  return frame;
}

Rect ZANUINavigationState::frameForHeaderViewWithStatusBarHeight(double height) {
  if (headerViewHidden_) return frameForOffscreenHeaderView();
  const Rect bounds = containerBounds();
  auto header = headerView();
  // The height is the header's fit to the container size, and 0 when there is no header.
  const double fitted = header ? header->sizeThatFits(bounds.size).height : 0;
  return insetHeaderFrame(Rect{0, statusBarHeightFromHeight(height), bounds.size.width, fitted});
}

Rect ZANUINavigationState::frameForOffscreenHeaderView() {
  const Rect bounds = containerBounds();
  const double height = heightOf(headerView());
  double y;
  // Type 2 parks the header below the container. Other types hold it just above the top, at y =
  // -height, since the status-bar term is 0.
  if (transitionTypeForHeader() == 2) {
    y = bounds.size.height;
  } else {
    y = (statusBarIsOpaque() ? statusBarHeightFromHeight(currentStatusBarHeight()) : 0) - height;
  }
  return insetHeaderFrame(Rect{0, y, bounds.size.width, height});
}

Rect ZANUINavigationState::frameForFooterView() {
  if (footerViewHidden_) return frameForOffscreenFooterView();
  const Rect bounds = containerBounds();
  const double height = heightOf(footerView());
  // The footer rests on the container's bottom: 480 - 49 gives y 431.
  return Rect{0, bounds.size.height - height, bounds.size.width, height};
}

Rect ZANUINavigationState::frameForOffscreenFooterView() {
  const Rect bounds = containerBounds();
  double y = bounds.size.height;
  if (transitionTypeForHeader() == 2) y += heightOf(headerView());
  return Rect{0, y, bounds.size.width, heightOf(footerView())};
}

// --- Status bar ---------------------------------------------------------------------------------------------

StatusBarStyle ZANUINavigationState::statusBarStyle() const {
  StatusBarStyle style = StatusBarStyle::Default;
  // A style answered by the initiating ZANUIViewController overrides the footer's style.
  if (footer_ && footer_->hasStatusBarStyle()) style = footer_->statusBarStyle().value_or(StatusBarStyle::Default);
  if (initiating_)
    if (const auto* kit = dynamic_cast<const ZANUIViewController*>(initiating_->viewController().get()))
      if (auto answer = kit->statusBarStyle()) style = *answer;
  return style;
}

void ZANUINavigationState::statusBarStyleDidChange() {
  platform::ui::Interface::shared().setStatusBarStyle(statusBarStyle());
}

void ZANUINavigationState::statusBarFrameWillChangeToHeight(double height) {
  auto header = headerView();
  auto content = view();
  auto footer = footerView();
  std::weak_ptr<ZANUINavigationState> weakSelf = weak_from_this();
  // Header, content and footer are animated to frames for the new height. The state is held
  // weakly, and the hidden flags are not checked here.
  krv_animateWithDuration(ZANUINavigationStateBarAnimationDuration, KRVAnimationCurveKorvelEaseInOut,
                          [weakSelf, header, content, footer, height] {
                            auto self = weakSelf.lock();
                            if (!self) return;
                            if (header) header->setFrame(self->frameForHeaderViewWithStatusBarHeight(height));
                            if (content) content->setFrame(self->frameForViewWithStatusBarHeight(height));
                            if (footer) footer->setFrame(self->footerViewFrameForStatusBarFrameChangeToHeight(height));
                          });
}

// --- Rotation -------------------------------------------------------------------------------------------------

void ZANUINavigationState::forwardRotation(const std::function<void(ViewController&)>& call) {
  // The content wrapper's controller is never called here. A wrapper that is both header and
  // footer is called only once.
  if (header_ && header_ != content_)
    if (auto controller = header_->viewController()) call(*controller);
  if (footer_ && footer_ != content_ && footer_ != header_)
    if (auto controller = footer_->viewController()) call(*controller);
}

void ZANUINavigationState::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  forwardRotation([&](ViewController& c) { c.willRotateToInterfaceOrientation(orientation, duration); });
}

void ZANUINavigationState::willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  // Header and footer views that are ZANUIViews learn the new orientation before the controllers
  // are told.
  if (auto header = std::dynamic_pointer_cast<ZANUIView>(headerView())) header->setInterfaceOrientation(orientation);
  if (auto footer = std::dynamic_pointer_cast<ZANUIView>(footerView())) footer->setInterfaceOrientation(orientation);
  interfaceOrientation_ = orientation;
  forwardRotation([&](ViewController& c) { c.willAnimateRotationToInterfaceOrientation(orientation, duration); });
}

void ZANUINavigationState::didRotateFromInterfaceOrientation(InterfaceOrientation from) {
  forwardRotation([&](ViewController& c) { c.didRotateFromInterfaceOrientation(from); });
}

bool ZANUINavigationState::shouldCrossFadeHeaderDuringOrientationChange() const {
  // With no wrapper or no answer, the header cross-fades.
  return header_ ? header_->shouldCrossFadeHeaderDuringOrientationChange().value_or(true) : true;
}

bool ZANUINavigationState::shouldCrossFadeFooterDuringOrientationChange() const {
  return footer_ ? footer_->shouldCrossFadeFooterDuringOrientationChange().value_or(true) : true;
}

ZANUINavigationState::ViewPointer ZANUINavigationState::rotatingHeaderView() {
  // The header is returned only when it cross-fades, and null otherwise.
  return shouldCrossFadeHeaderDuringOrientationChange() ? headerView() : nullptr;
}

ZANUINavigationState::ViewPointer ZANUINavigationState::rotatingFooterView() {
  return shouldCrossFadeFooterDuringOrientationChange() ? footerView() : nullptr;
}

// --- Overlays ----------------------------------------------------------------------------------------------------

ZANUIOverlay* ZANUINavigationState::findOverlay(const platform::ui::View* view) {
  // Overlays are matched by view pointer identity.
  for (auto& overlay : overlays_)
    if (overlay.view.get() == view) return &overlay;
  return nullptr;
}

// Adding a view that is already an overlay replaces its layout block instead of adding a second
// record. A null view is ignored.
void ZANUINavigationState::addOverlayView(const ViewPointer& view, ZANUIOverlay::LayoutBlock layoutBlock) {
  if (!view) return;
  ZANUIOverlay* overlay = findOverlay(view.get());
  if (!overlay) overlay = &overlays_.emplace_back();
  overlay->view = view;
  overlay->layoutBlock = std::move(layoutBlock);
  if (auto container = containerView()) container->addSubview(view);
  auto content = this->view();
  const Rect viewFrame = content ? content->frame() : Rect{};
  // The record may move while the closure runs; work on a copy of its closure.
  auto layout = overlay->layoutBlock;
  // The view is laid out once against the content's frame, a zero rect when there is no content.
  // Without a layout block its frame stays as it is.
  if (layout) view->setFrame(layout(view->frame(), viewFrame));
}

void ZANUINavigationState::removeOverlayView(const ViewPointer& view) {
  // A view that is not an overlay is ignored. The record is moved out before erasing, so the view
  // is still held while it is removed from its superview.
  auto it = std::find_if(overlays_.begin(), overlays_.end(), [&](const ZANUIOverlay& o) { return o.view == view; });
  if (it == overlays_.end()) return;
  auto removed = std::move(*it);
  overlays_.erase(it);
  removed.view->removeFromSuperview();
}

std::vector<ZANUINavigationState::ViewPointer> ZANUINavigationState::overlayViews() const {
  std::vector<ViewPointer> views;
  views.reserve(overlays_.size());
  for (const auto& overlay : overlays_) views.push_back(overlay.view);
  return views;
}

void ZANUINavigationState::updateOverlayViewFramesWithViewFrame(Rect viewFrame) {
  // Closures may add or remove overlays: lay out a snapshot.
  const auto snapshot = overlays_;
  for (const auto& overlay : snapshot)
    if (overlay.layoutBlock) overlay.view->setFrame(overlay.layoutBlock(overlay.view->frame(), viewFrame));
}

// A null previous state, or this state itself, is ignored. Each ZANUINavigationOverlayView from
// the previous state is asked about the move between the two initiating controllers, and each one
// that agrees is re-added here with the same layout block. Plain overlay views are not carried
// over, and nothing is removed from the previous state's list.
void ZANUINavigationState::preserveOverlayViewsFromPreviousState(const std::shared_ptr<ZANUINavigationState>& previous) {
  if (!previous || previous.get() == this) return;
  const auto from = previous->initiatingViewController();
  const auto to = initiatingViewController();
  const auto snapshot = previous->overlays_;
  for (const auto& overlay : snapshot) {
    auto preserved = std::dynamic_pointer_cast<ZANUINavigationOverlayView>(overlay.view);
    if (preserved && preserved->shouldBePreservedBetweenViewController(from, to))
      addOverlayView(overlay.view, overlay.layoutBlock);
  }
}
