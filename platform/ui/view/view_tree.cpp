// The subview tree: insertion, reordering and removal, with the move hooks in the system's order:
// will-move-to-superview, will-move-to-window, did-move-to-window, did-move-to-superview, then the
// superview's did-add-subview.
#include <algorithm>

#include "platform/base/assert.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

// Keeps a view's subviews in an ordered list whose end is the front, and keeps the layer's
// sublayers in the same order; the window and responder chain are found by walking weak superview
// links up to the root. insertAt does every insertion: the add and insert methods only turn a
// position or a sibling into an index. A move within the same superview just reorders the list and
// layers and runs no hook. A move into a new superview, or out of one through removeFromSuperview,
// first captures the old window, tint and constraint state, then runs the hooks in the order given
// above, and moveToWindow carries the window hooks down the whole subtree.
std::shared_ptr<Window> View::window() const {
  const View* root = this;
  // The root is the view with no superview. The result is non-null only when that root is itself a
  // Window, and the const casts only reuse the root's shared ownership through weak_from_this.
  for (auto parent = superview(); parent; parent = parent->superview()) root = parent.get();
  if (!dynamic_cast<const Window*>(root)) return nullptr;
  return std::static_pointer_cast<Window>(std::const_pointer_cast<View>(root->weak_from_this().lock()));
}

Responder* View::nextResponder() const {
  // The controller outlives this call: whoever holds it holds it longer than the weak link.
  if (auto controller = controller_.lock()) return controller.get();
  // Without a live controller the chain goes to the superview, or ends with null at a root.
  return superview_.lock().get();
}

Window* View::responderWindow() const {
  const View* root = this;
  for (auto parent = superview(); parent; parent = parent->superview()) root = parent.get();
  // Same walk as window() but without taking shared ownership; null when the root is not a Window.
  return const_cast<Window*>(dynamic_cast<const Window*>(root));
}

// A view counts as its own descendant, so the assertion in insertAt rejects inserting a view into
// itself as well as into any view below it.
bool View::isDescendant(const View& ancestor) const {
  for (const View* v = this; v;) {
    if (v == &ancestor) return true;
    auto parent = v->superview_.lock();
    v = parent.get();
  }
  return false;
}

void View::moveToWindow(View& view, const std::shared_ptr<Window>& oldWindow,
                        const std::shared_ptr<Window>& newWindow, bool before) {
  // Nothing runs when the windows match, as for a move between two superviews in the same window
  // or between two trees that are off-window.
  if (oldWindow == newWindow) return;
  auto controller = view.controller_.lock();
  if (before) {
    // A responder cannot stay first in a window it leaves: it is asked to resign, and loses the
    // status even when it declines.
    if (view.isFirstResponder() && !view.resignFirstResponder()) view.forgetFirstResponder();
    view.willMoveToWindow(newWindow);
    if (controller) controller->rootViewWillMoveToWindow(newWindow.get());
  } else {
    view.didMoveToWindow();
    if (controller) controller->rootViewDidMoveToWindow();
  }
  // Copied so that a hook which adds or removes subviews cannot invalidate the iteration; each
  // child gets the same phase after its parent, depth first.
  std::vector<std::shared_ptr<View>> children = view.subviews_;
  for (const auto& child : children) moveToWindow(*child, oldWindow, newWindow, before);
}

void View::insertAt(const std::shared_ptr<View>& view, std::size_t index) {
  PLATFORM_ASSERT(view != nullptr, "no view to insert");
  PLATFORM_ASSERT(!isDescendant(*view), "a view cannot contain itself or its ancestor");
  std::shared_ptr<View> keep = view;  // its old superview may hold the only other reference
  std::shared_ptr<View> self = shared_from_this();

  // Runs after keep is in subviews_. With [A, B, C] and keep inserted at 1, the list is [A, keep,
  // B, C], so keep's layer goes just below B's; at the end of the list it goes on top.
  auto placeLayer = [&] {
    // The layer goes below the layer of the subview that now follows it, else on top.
    auto pos = std::find(subviews_.begin(), subviews_.end(), keep);
    if (pos + 1 != subviews_.end())
      layer_->insertSublayerBelow(keep->layer_, (*(pos + 1))->layer_.get());
    else
      layer_->addSublayer(keep->layer_);
  };

  auto oldSuperview = keep->superview();
  // Reordering within the same superview runs no hook. The index counts positions before keep is
  // taken out: moving A in [A, B, C] to 3 erases it, lowers the index to 2 and gives [B, C, A]; an
  // index past the end is clamped.
  if (oldSuperview == self) {
    auto it = std::find(subviews_.begin(), subviews_.end(), keep);
    std::size_t old = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    if (old < index) --index;
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    placeLayer();
    return;
  }

  // Read before any hook or tree change: the two windows decide whether window hooks run, and the
  // tint and constraint state are compared with, or passed to, the calls made after the move.
  auto oldWindow = keep->window();
  auto newWindow = window();
  Color oldTint = keep->tintColor();
  bool leftConstrainedTree = keep->constraintsWillLeaveTree();

  keep->willMoveToSuperview(self);
  moveToWindow(*keep, oldWindow, newWindow, true);
  if (oldSuperview) {
    oldSuperview->willRemoveSubview(keep);
    auto& siblings = oldSuperview->subviews_;
    // The old superview's list drops keep only after willRemoveSubview and the will-move hooks
    // have seen the tree unchanged.
    siblings.erase(std::find(siblings.begin(), siblings.end(), keep));
  }
  // Clamped, so any index past the end puts keep at the front.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superview_ = self;
  // The flag is only raised here, never cleared.
  if (keep->autoresizingMask_ != kAutoresizingNone) subviewsMayAutoresize_ = true;
  placeLayer();
  // Only a view with no tint of its own inherits one, so only then can the new superview change
  // it.
  if (!keep->tintColor_ && keep->tintColor() != oldTint) keep->notifyTintChange();
  keep->constraintsDidEnterTree(leftConstrainedTree);
  moveToWindow(*keep, oldWindow, newWindow, false);
  keep->didMoveToSuperview();
  didAddSubview(keep);
}

void View::addSubview(const std::shared_ptr<View>& view) { insertAt(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) { insertAt(view, index); }

// A sibling that is not a subview yields the list's size, so the view goes to the front.
void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  insertAt(view, static_cast<std::size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  // One past the sibling; with no such sibling the view goes to the front. A view already below
  // the sibling lands directly above it: in [V, S, X], V's index 2 becomes 1 after its removal,
  // which gives [S, V, X].
  insertAt(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

// A reorder only: no hook runs, and a view that is not a subview is ignored. The layer is added
// again with addSublayer so that the layers follow the list's new order.
void View::bringSubviewToFront(const View& view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == &view; });
  if (it == subviews_.end()) return;
  std::shared_ptr<View> keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
  layer_->addSublayer(keep->layer_);
}

void View::sendSubviewToBack(const View& view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == &view; });
  if (it == subviews_.end()) return;
  std::shared_ptr<View> keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
  // Index 0 puts the layer below all its siblings, matching the list's first slot.
  layer_->insertSublayer(keep->layer_, 0);
}

void View::removeFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  // Keeps this view alive once the parent's list drops it.
  std::shared_ptr<View> self = shared_from_this();
  auto oldWindow = window();
  Color oldTint = tintColor();
  bool leftConstrainedTree = constraintsWillLeaveTree();

  willMoveToSuperview(nullptr);
  // When the view was in no window, old and new are both null and no window hook runs.
  moveToWindow(*this, oldWindow, nullptr, true);
  parent->willRemoveSubview(self);
  auto& siblings = parent->subviews_;
  // No didAddSubview counterpart follows; the parent hears only willRemoveSubview.
  if (auto it = std::find(siblings.begin(), siblings.end(), self); it != siblings.end()) siblings.erase(it);
  layer_->removeFromSuperlayer();
  superview_.reset();
  if (!tintColor_ && tintColor() != oldTint) notifyTintChange();
  constraintsDidEnterTree(leftConstrainedTree);
  moveToWindow(*this, oldWindow, nullptr, false);
  didMoveToSuperview();
}

// The default hooks do nothing.
void View::didAddSubview(const std::shared_ptr<View>&) {}
void View::willRemoveSubview(const std::shared_ptr<View>&) {}
void View::willMoveToSuperview(const std::shared_ptr<View>&) {}
void View::didMoveToSuperview() {}
void View::willMoveToWindow(const std::shared_ptr<Window>&) {}
void View::didMoveToWindow() {}

}  // namespace platform::ui
