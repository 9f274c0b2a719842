// Child view controllers: adding and removing them, and the moving flags around it.
#include <algorithm>
#include <vector>

#include "platform/base/assert.h"
#include "platform/ui/controller/view_controller.h"

namespace platform::ui {

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  PLATFORM_ASSERT(child != nullptr, "no child controller to add");
  PLATFORM_ASSERT(child.get() != this, "a controller cannot be its own child");
  auto self = sharedFromThis();
  if (child->parent_.lock() == self) return;
  for (auto ancestor = parent_.lock(); ancestor; ancestor = ancestor->parent_.lock())
    PLATFORM_ASSERT(ancestor != child, "a controller cannot contain its ancestor");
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
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  std::erase_if(parent->traitOverrides_, [&](const auto& entry) { return entry.first.lock() == self; });
  parent_.reset();
  movingFromParent_ = true;
  didMoveToParentViewController(nullptr);
}

void ViewController::willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {
  if (!parent) movingFromParent_ = true;
}

void ViewController::didMoveToParentViewController(const std::shared_ptr<ViewController>&) {
  movingToParent_ = false;
  movingFromParent_ = false;
}

}  // namespace platform::ui
