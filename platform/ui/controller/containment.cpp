// Child view controllers: adding and removing them, and the moving flags around it.
#include <algorithm>
#include <vector>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/view/view.h"
#include "platform/ui/controller/view_controller.h"

namespace platform::ui {

// Asserts come first. Re-adding an existing child returns early. The ancestor walk prevents a
// cycle, and a child of another parent is detached before it is attached here. movingToParent_
// stays true afterwards; this method does not call didMoveToParentViewController, which is what
// clears it.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  PLATFORM_ASSERT(child != nullptr, "no child controller to add");
  PLATFORM_ASSERT(child.get() != this, "a controller cannot be its own child");
  auto self = sharedFromThis();
  // Adding the same child twice does nothing: there is no duplicate in children_ and no second
  // willMove call.
  if (child->parent_.lock() == self) return;
  // Walks up this controller's own parents; finding the child among them would make it contain
  // itself.
  for (auto ancestor = parent_.lock(); ancestor; ancestor = ancestor->parent_.lock())
    PLATFORM_ASSERT(ancestor != child, "a controller cannot contain its ancestor");
  // Removing from the old parent calls didMove(nullptr) on the child, clearing its flags before
  // new ones are set below.
  if (child->parent_.lock()) child->removeFromParentViewController();
  children_.push_back(child);
  child->parent_ = self;
  child->movingToParent_ = true;
  child->willMoveToParentViewController(self);
}

void ViewController::removeFromParentViewController() {
  auto parent = parent_.lock();
  if (!parent) return;
  auto self = sharedFromThis();
  auto& siblings = parent->children_;
  // Erase-remove drops every entry equal to this controller from the parent's list.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  // Also drops the parent's trait overrides whose weak key points at this controller.
  std::erase_if(parent->traitOverrides_, [&](const auto& entry) { return entry.first.lock() == self; });
  parent_.reset();
  // Set just before didMoveToParentViewController(nullptr), whose base version clears it again.
  movingFromParent_ = true;
  didMoveToParentViewController(nullptr);
}

// The base version only marks a removal (null parent). addChildViewController sets movingToParent_
// itself before calling this.
void ViewController::willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {
  if (!parent) movingFromParent_ = true;
}

void ViewController::didMoveToParentViewController(const std::shared_ptr<ViewController>&) {
  movingToParent_ = false;
  movingFromParent_ = false;
}

// Returns false and changes nothing unless from and to are distinct children of this controller
// and from's view is loaded and has a superview.
bool ViewController::transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                                  const std::shared_ptr<ViewController>& to, double duration,
                                                  ViewAnimationOptions options, std::function<void()> animations,
                                                  std::function<void(bool finished)> completion) {
  auto self = sharedFromThis();
  if (!from || !to || from == to || from->parent_.lock() != self || to->parent_.lock() != self) return false;
  auto fromView = from->viewIfLoaded();
  auto superview = fromView ? fromView->superview() : nullptr;
  if (!superview) return false;
  // The calls follow this controller's own appearance: only a controller on screen makes its
  // children appear and disappear.
  bool onScreen = appearance_ == AppearanceState::Appeared && shouldAutomaticallyForwardAppearanceMethods();
  // A duration of 0 or less runs everything synchronously.
  bool animated = duration > 0;
  // Managed appearance brackets the whole swap on both controllers, even when appearance calls are
  // not forwarded.
  from->beginManagedAppearance();
  to->beginManagedAppearance();
  if (onScreen) {
    from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
  }
  const auto& toView = to->view();
  // The incoming view is inserted above the outgoing one without animation, so it is already in
  // place when the animations block runs.
  ViewAnimation::performWithoutAnimation([&] { superview->insertSubviewAbove(toView, fromView.get()); });
  // Captures shared pointers, so both controllers and the old view stay alive until the end.
  // Order: remove the old view, end the appearance transitions, end managed appearance, then call
  // the user completion.
  auto done = [from, to, fromView, onScreen, completion = std::move(completion)](bool finished) {
    fromView->removeFromSuperview();
    if (onScreen) {
      from->endAppearanceTransition();
      to->endAppearanceTransition();
    }
    from->endManagedAppearance();
    to->endManagedAppearance();
    if (completion) completion(finished);
  };
  // Without animation, the user's block still runs, inside performWithoutAnimation, and done(true)
  // runs before this returns.
  if (!animated) {
    ViewAnimation::performWithoutAnimation([&] {
      if (animations) animations();
    });
    done(true);
    return true;
  }
  // A null animations block is replaced by an empty one.
  ViewAnimation::animate(duration, 0, options, animations ? animations : [] {}, done);
  return true;
}

}  // namespace platform::ui
