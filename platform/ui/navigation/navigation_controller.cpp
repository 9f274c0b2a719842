// The stack operations and the view of the navigation controller. The transitions that show a change
// are in navigation_transition.cpp.
#include "platform/ui/navigation/navigation_controller.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/internal/transition_run.h"
#include "platform/ui/controller/percent_driven_interactive_transition.h"
#include "platform/ui/navigation/navigation_bar.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

NavigationController::NavigationController() = default;

NavigationController::~NavigationController() = default;

// The root goes through the ordinary push, so it becomes a child and the only stack entry; with a
// null root the stack stays empty.
std::shared_ptr<NavigationController> NavigationController::withRoot(const std::shared_ptr<ViewController>& root) {
  auto navigation = std::make_shared<NavigationController>();
  if (root) navigation->pushViewController(root, false);
  return navigation;
}

// The navigation controller's own presented controller wins over the top's, and only one level of
// presentation from the top is followed; with an empty stack and nothing presented this returns
// nullptr.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  auto top = topViewController();
  if (top) {
    if (auto presented = top->presentedViewController()) return presented;
  }
  return top;
}

// --- Stack operations ---------------------------------------------------------------------------

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  // All preconditions are checked before any state changes, so a failed check leaves the stack and
  // the children untouched.
  PLATFORM_ASSERT(controller != nullptr, "no controller to push");
  PLATFORM_ASSERT(std::find(stack_.begin(), stack_.end(), controller) == stack_.end(),
                  "pushing a controller that is on the stack already");
  PLATFORM_ASSERT(controller.get() != this, "a navigation controller cannot push itself");
  auto parent = controller->parentViewController();
  PLATFORM_ASSERT(!parent || parent.get() == this, "pushing a controller that has another parent");
  // The stack changes at once; showing the change is left to requestTransition, called last so
  // that it sees the new top.
  addChildViewController(controller);
  stack_.push_back(controller);
  requestTransition(animated, NavigationOperation::Push);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root is never popped: with one controller or none nothing changes. Example: [A, B] gives
  // back B and leaves [A].
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  stack_.pop_back();
  // The popped controller is told now that it will leave, but it stays a child; commitMembership
  // is what removes children no longer on the stack.
  popped->willMoveToParentViewController(nullptr);
  requestTransition(animated, NavigationOperation::Pop);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  // Nothing happens when the controller is absent or is already the top. Example: [A, B, C, D]
  // popped to B returns [C, D], bottom to top, and leaves [A, B].
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  for (const auto& c : popped) c->willMoveToParentViewController(nullptr);
  requestTransition(animated, NavigationOperation::Pop);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  // This guard keeps stack_.front() from being read on an empty stack; with one controller the
  // call below would return nothing anyway.
  if (stack_.size() < 2) return {};
  return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  // Null entries, this controller and repeats are skipped silently, keeping the first occurrence:
  // [A, null, B, A] becomes [A, B].
  std::vector<std::shared_ptr<ViewController>> list;
  for (auto& c : controllers) {
    if (!c || c.get() == this || std::find(list.begin(), list.end(), c) != list.end()) continue;
    auto parent = c->parentViewController();
    PLATFORM_ASSERT(!parent || parent.get() == this, "a controller of another parent in a navigation stack");
    list.push_back(std::move(c));
  }
  // Controllers dropped from the stack hear willMove before the new list replaces the old one.
  for (const auto& old : stack_)
    if (std::find(list.begin(), list.end(), old) == list.end()) old->willMoveToParentViewController(nullptr);
  auto self = sharedFromThis();
  // Only controllers that are not yet children are added, so those already on the stack are not
  // added twice.
  for (const auto& c : list)
    if (c->parentViewController() != self) addChildViewController(c);
  // The old top is read before stack_ is replaced. With old [A, B]: new [A, B] gives None, new [A]
  // gives Pop, new [A, C] gives Push.
  auto oldTop = topViewController();
  NavigationOperation operation = NavigationOperation::Push;
  if (!list.empty() && list.back() == oldTop)
    operation = NavigationOperation::None;
  else if (oldTop && std::find(list.begin(), list.end(), oldTop) != list.end())
    operation = NavigationOperation::Pop;
  stack_ = std::move(list);
  requestTransition(animated, operation);
}

// The children that left the stack leave the controller; those that joined it have arrived.
void NavigationController::commitMembership() {
  auto self = sharedFromThis();
  // auto drops the reference, so this is a copy and removing children inside the loop does not
  // disturb the iteration.
  auto children = childViewControllers();
  for (const auto& child : children) {
    if (std::find(stack_.begin(), stack_.end(), child) != stack_.end()) continue;
    // A leaving child's view is taken out only when it still sits in the container, so a view that
    // has been placed elsewhere is left alone.
    if (auto view = child->viewIfLoaded(); view && containerView_ && view->superview() == containerView_)
      view->removeFromSuperview();
    child->removeFromParentViewController();
  }
  // Only stack members flagged as moving hear didMove, so controllers that stayed on the stack
  // through the change hear nothing.
  for (const auto& c : stack_)
    if (c->movingToParent_ || c->movingFromParent_) c->didMoveToParentViewController(self);
}

// --- The view -----------------------------------------------------------------------------------

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
  // The bar is made on first use, screen-wide and kHeight tall. The back action holds the
  // controller weakly, because the controller owns the bar and a strong capture would keep both
  // alive.
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>(Rect{0, 0, Screen::main().bounds().width(), NavigationBar::kHeight});
    std::weak_ptr<ViewController> weak = sharedFromThis();
    bar_->setBackAction([weak] {
      if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->popViewController(true);
    });
    refreshBarItems();
  }
  return bar_;
}

void NavigationController::refreshBarItems() {
  // Items are built in stack order, so the bar's top item and back item match the top controller
  // and the one below it.
  if (!bar_) return;
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (const auto& c : stack_) items.push_back(c->navigationItem());
  bar_->setItems(std::move(items));
}

void NavigationController::loadView() {
  auto root = std::make_shared<View>(Screen::main().bounds());
  root->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  containerView_ = std::make_shared<View>(root->bounds());
  containerView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  root->addSubview(containerView_);
  // The bar is added after the container so that it is drawn above the content.
  root->addSubview(navigationBar());
  bar_->setHidden(barHidden_);
  setView(root);
  root->addGestureRecognizer(interactivePopGestureRecognizer());
  // When nothing has been shown yet, the current top becomes the shown controller without a
  // transition, and the shown stack is recorded from it.
  if (!shown_ && !stack_.empty()) {
    shown_ = stack_.back();
    shownStack_ = stack_;
  }
  installShownView();
  layoutBar();
}

void NavigationController::layoutBar() {
  const auto& root = viewIfLoaded();
  if (!root || !bar_) return;
  // The bar sits below the status bar when the view reaches the top of the screen.
  double top = 0;
  // Example: a window-level view whose origin converts to y = 0 puts the bar at y =
  // kStatusBarHeight; a view lower on screen puts it at 0.
  if (!Interface::shared().isStatusBarHidden() && root->window() &&
      root->convertPoint(Point{0, 0}, nullptr).y <= 0)
    top = kStatusBarHeight;
  Size size = bar_->sizeThatFits(root->bounds().size);
  // A hidden bar keeps its last frame, which setNavigationBarHidden uses as the start of a show.
  if (!barHidden_) bar_->setFrame(Rect{0, top, root->bounds().width(), size.height});
}

Rect NavigationController::contentFrame(const ViewController& controller) const {
  Rect bounds = containerView_ ? containerView_->bounds() : Rect{};
  if (barHidden_ || !bar_) return bounds;
  // Content extends under the bar only when its top edge is extended and the bar is translucent or
  // opaque bars are allowed. Otherwise, with the bar at y 20 and height 44 and a container 600
  // tall, the content is y 64, height 536; the height never goes below 0.
  bool under = (controller.edgesForExtendedLayout() & kRectEdgeTop) &&
               (bar_->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
  if (under) return bounds;
  double barBottom = bar_->frame().maxY();
  return Rect{bounds.minX(), bounds.minY() + barBottom, bounds.width(), std::max(0.0, bounds.height() - barBottom)};
}

void NavigationController::installShownView() {
  if (!containerView_) return;
  // The loop runs over a copy because removing views changes the list. Views owned by a controller
  // other than shown_ are removed; views owned by no controller stay.
  for (const auto& sub : std::vector<std::shared_ptr<View>>(containerView_->subviews())) {
    auto owner = sub->owningViewController();
    if (owner && owner != shown_) sub->removeFromSuperview();
  }
  if (!shown_) return;
  const auto& view = shown_->view();
  view->setFrame(contentFrame(*shown_));
  if (view->superview() != containerView_) containerView_->addSubview(view);
}

void NavigationController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  layoutBar();
  // While a transition runs the frame is left alone, so the views it moves are not disturbed.
  if (shown_ && !running_) {
    if (auto view = shown_->viewIfLoaded(); view && view->superview() == containerView_)
      view->setFrame(contentFrame(*shown_));
  }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (hidden == barHidden_) return;
  // This makes sure the bar exists; without a loaded view only the flag changes, and loadView
  // applies it later.
  navigationBar();
  const auto& root = viewIfLoaded();
  if (!root) {
    barHidden_ = hidden;
    return;
  }
  Rect shownFrame = bar_->frame();
  Rect offFrame = shownFrame;
  // Example: a shown frame at y 20, height 44 gives an off-screen frame at y -44, just above the
  // view.
  offFrame.origin.y = -shownFrame.height();
  auto relayoutContent = [this] {
    if (shown_ && shown_->viewIfLoaded() && !running_) shown_->viewIfLoaded()->setFrame(contentFrame(*shown_));
  };
  std::weak_ptr<ViewController> weak = sharedFromThis();
  if (hidden) {
    // The flag is set first so that contentFrame gives the content the full bounds.
    barHidden_ = true;
    if (!animated) {
      bar_->setHidden(true);
      relayoutContent();
      return;
    }
    ViewAnimation::animate(0.2, [&] {
      bar_->setFrame(offFrame);
      relayoutContent();
    }, [weak, shownFrame](bool) {
      auto self = std::static_pointer_cast<NavigationController>(weak.lock());
      // A show during the slide clears barHidden_, so the bar is then not hidden. Otherwise the
      // frame is put back so that a later show starts from the laid-out position.
      if (!self || !self->barHidden_) return;
      self->bar_->setHidden(true);
      self->bar_->setFrame(shownFrame);
    });
    return;
  }
  barHidden_ = false;
  bar_->setHidden(false);
  layoutBar();
  Rect target = bar_->frame();
  if (!animated) {
    relayoutContent();
    return;
  }
  // The bar jumps above the view without animation, then slides down to the frame layoutBar gave.
  ViewAnimation::performWithoutAnimation([&] { bar_->setFrame(Rect{target.minX(), -target.height(), target.width(), target.height()}); });
  ViewAnimation::animate(0.2, [&] {
    bar_->setFrame(target);
    relayoutContent();
  });
}

// --- Appearance ---------------------------------------------------------------------------------

void NavigationController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // If the stack changed while off screen, the view is settled to the current top before it
  // appears.
  if (!running_ && shown_ != topViewController()) settleWithoutTransition();
  installShownView();
  layoutBar();
  // Appearance calls are forwarded by hand, since automatic forwarding is turned off for this
  // controller.
  if (shown_) shown_->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (shown_) shown_->endAppearanceTransition();
  // A transition requested before the view appeared starts on a later turn of the main queue,
  // holding the controller weakly so that it does not outlive its owners.
  if (pending_ && !running_) {
    std::weak_ptr<ViewController> weak = sharedFromThis();
    MainQueue::instance()->async([weak] {
      if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->startTransition();
    });
  }
}

void NavigationController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  if (shown_) shown_->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  if (shown_) shown_->endAppearanceTransition();
}

}  // namespace platform::ui
