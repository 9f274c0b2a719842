// The transition's views in the container: the destinations laid out and added, the moving views
// wrapped while the transition runs and unwrapped at its end, the leaving views removed.
#include "uikit/Navigation/ZANTransition.h"

#include "uikit/Navigation/ZANNavigationSwitches.h"
#include "uikit/Navigation/internal/ZANTransitionGeometry.h"

using platform::ui::Rect;
using zan_transition_detail::middleOf;

void ZANTransition::layOutDestinationView() {
  // All four are needed: the component, the view, its controller for the final frame, and the
  // context that supplies that frame.
  if (isViewTransition() && destinationView_ && destinationViewController_ && context_) {
    Rect frame = context_->finalFrameForViewController(*destinationViewController_);
    // An empty final frame from the context falls back to the container's bounds.
    if (frame.isEmpty() && containerView_) frame = containerView_->bounds();
    destinationView_->setFrame(frame);
    // Layout is forced now, so the destination shows its final layout before it is added and
    // animated.
    destinationView_->setNeedsLayout();
    destinationView_->layoutIfNeeded();
  }
}

void ZANTransition::layOutDestinationHeader() {
  if (isHeaderTransition() && destinationHeaderView_) {
    Rect bounds = destinationHeaderView_->bounds();
    // The width always follows the container. The height is kept unless the header's own bounds
    // are empty; for example, empty bounds in a container 390 wide become 390 by the style's
    // maximum header height.
    if (containerView_) bounds.size.width = containerView_->bounds().size.width;
    if (destinationHeaderView_->bounds().isEmpty() && destinationStyle_) {
      bounds.size.height = destinationStyle_->computedHeaderMaximumHeight();
    }
    destinationHeaderView_->setBounds(bounds);
    destinationHeaderView_->setCenter(middleOf(bounds));
    destinationHeaderView_->setNeedsLayout();
    destinationHeaderView_->layoutIfNeeded();
  }
}

void ZANTransition::prepareTransition() {
  layOutDestinationView();
  layOutDestinationHeader();
  if (containerView_) {
    // The view is added before the header, so the header sits above its view, on top of what the
    // container already holds.
    if (isViewTransition() && destinationView_) containerView_->addSubview(destinationView_);
    if (isHeaderTransition() && destinationHeaderView_) containerView_->addSubview(destinationHeaderView_);
  }
  // Wrapping comes after adding, because wrap reads each view's centre in the container and moves
  // it into a wrapper placed there.
  if (useWrapperViews_) wrapViews();
}

// --- Wrappers -----------------------------------------------------------------------------------------

bool ZANTransition::wrapsViews() const {
  // A deferred non-animated transition leaves the views where they are.
  return !(ZANNavigationDefersTransitionLogic() && context_ && !context_->isAnimated());
}

std::shared_ptr<platform::ui::View> ZANTransition::wrap(const std::shared_ptr<View>& view) {
  if (!view || !containerView_) return nullptr;
  // The wrapper takes the view's bounds and centre, so it occupies the same place. It joins the
  // container before the view moves into it, and the view is then recentred inside it.
  auto wrapper = std::make_shared<View>();
  wrapper->setBounds(view->bounds());
  wrapper->setCenter(view->center());
  containerView_->addSubview(wrapper);
  wrapper->addSubview(view);
  view->setCenter(middleOf(view->bounds()));
  return wrapper;
}

void ZANTransition::unwrap(const std::shared_ptr<View>& view, const std::shared_ptr<View>& wrapper) {
  if (!view || !wrapper) return;
  // The view takes the wrapper's bounds and centre as they are now, so moves made to them carry
  // over; a transform set on the wrapper is discarded with it.
  view->setBounds(wrapper->bounds());
  view->setCenter(wrapper->center());
  // The view is reinserted at the wrapper's place only if it still sits in this wrapper; a view
  // already moved elsewhere stays there.
  if (view->superview() == wrapper && containerView_) containerView_->insertSubviewAbove(view, wrapper.get());
  wrapper->removeFromSuperview();
}

void ZANTransition::wrapViews() {
  if (!wrapsViews()) return;
  if (isViewTransition()) {
    sourceWrapperView_ = wrap(sourceView_);
    destinationWrapperView_ = wrap(destinationView_);
  }
  if (isHeaderTransition()) {
    sourceWrapperHeaderView_ = wrap(sourceHeaderView_);
    destinationWrapperHeaderView_ = wrap(destinationHeaderView_);
  }
}

void ZANTransition::unwrapViews() {
  if (!wrapsViews()) return;
  if (isViewTransition()) {
    unwrap(sourceView_, sourceWrapperView_);
    unwrap(destinationView_, destinationWrapperView_);
    sourceWrapperView_ = nullptr;
    destinationWrapperView_ = nullptr;
  }
  if (isHeaderTransition()) {
    // Headers are reparented before unwrapping, so a header already taken out of its wrapper is
    // left where it went.
    if (navigationController_) {
      if (sourceViewController_) navigationController_->reparentHeaderForViewControllerIfNeeded(sourceViewController_);
      if (destinationViewController_) {
        navigationController_->reparentHeaderForViewControllerIfNeeded(destinationViewController_);
      }
    }
    unwrap(sourceHeaderView_, sourceWrapperHeaderView_);
    unwrap(destinationHeaderView_, destinationWrapperHeaderView_);
    sourceWrapperHeaderView_ = nullptr;
    destinationWrapperHeaderView_ = nullptr;
  }
}

void ZANTransition::transitionDidComplete(bool completed) {
  if (useWrapperViews_) unwrapViews();
  // A completed transition removes the source; a cancelled one removes the destination and leaves
  // the source in place.
  const auto& leaving = completed ? sourceView_ : destinationView_;
  const auto& leavingHeader = completed ? sourceHeaderView_ : destinationHeaderView_;
  if (isViewTransition() && leaving) leaving->removeFromSuperview();
  if (isHeaderTransition() && leavingHeader) leavingHeader->removeFromSuperview();
}

