// The view's side of constraint-based layout: installed constraints, guides, priorities, the
// constraint pass, and keeping the tree's engine told of changes.
#include <algorithm>
#include <cstdio>

#include "platform/ui/layout/internal/view_constraint_state.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// These shared empty lists are returned when no state is allocated, so the const getters can hand
// out references without allocating.
const std::vector<std::shared_ptr<LayoutConstraint>> kNoConstraints;
const std::vector<std::shared_ptr<LayoutGuide>> kNoGuides;

// Whether a constraint refers to `view` or anything below it.
bool refersTo(const LayoutConstraint& c, const View& view) {
  // An item counts when its host view is `view` itself or below it; an item with no host view
  // never counts.
  for (const LayoutItem* item : {&c.firstItem(), &c.secondItem()}) {
    auto host = item->hostView();
    if (host && host->isDescendant(view)) return true;
  }
  return false;
}

// Depth-first search that stops at the first view with installed constraints; guides alone do not
// count.
bool subtreeHasConstraints(const View& view) {
  if (view.constraints().size() > 0) return true;
  for (const auto& child : view.subviews())
    if (subtreeHasConstraints(*child)) return true;
  return false;
}

}  // namespace

// The state is allocated on first use; const readers check for null instead.
ViewConstraintState& View::constraintState() {
  if (!constraintState_) constraintState_ = std::make_unique<ViewConstraintState>();
  return *constraintState_;
}

// Follows superview links up to the view that has none.
View& View::treeRoot() {
  View* root = this;
  for (auto parent = superview(); parent; parent = parent->superview()) root = parent.get();
  return *root;
}

// The engine lives only on the tree's root and is created by the first structural change anywhere
// in the tree; every change then also asks the root for layout.
void View::constraintStructureChanged() {
  View& root = treeRoot();
  auto& engine = root.constraintState().engine;
  if (!engine) engine = std::make_unique<LayoutEngine>(root);
  engine->structureChanged();
  root.treeNeedsLayout();
}

// --- Installed constraints -------------------------------------------------------------------

const std::vector<std::shared_ptr<LayoutConstraint>>& View::constraints() const {
  return constraintState_ ? constraintState_->constraints : kNoConstraints;
}

// Does nothing for null or for a constraint this view already owns. Every non-empty item must be
// hosted by this view or a descendant; otherwise the call logs to stderr and changes nothing.
void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  if (!constraint) return;
  if (constraint->owner().get() == this) return;
  for (const LayoutItem* item : {&constraint->firstItem(), &constraint->secondItem()}) {
    if (item->empty()) continue;
    auto host = item->hostView();
    if (!host || !host->isDescendant(*this)) {
      std::fprintf(stderr, "Unable to install %s on View %p: an item is not this view or below it.\n",
                   constraint->description().c_str(), static_cast<const void*>(this));
      return;
    }
  }
  // A constraint has one owner: the old owner drops it first, which sends its own structure
  // change.
  if (auto old = constraint->owner()) old->removeConstraint(constraint);
  constraintState().constraints.push_back(constraint);
  // owner_ is weak, so a constraint never keeps its owning view alive.
  constraint->owner_ = weak_from_this();
  constraintStructureChanged();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  // Only the owner can remove; a second call finds the owner cleared and returns, so removal
  // happens once.
  if (!constraint || !constraintState_ || constraint->owner().get() != this) return;
  auto& list = constraintState_->constraints;
  list.erase(std::remove(list.begin(), list.end(), constraint), list.end());
  constraint->owner_.reset();
  constraintStructureChanged();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) removeConstraint(c);
}

// --- Translation, priorities and guides --------------------------------------------------------

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
  // Setting the same value is a no-op, so no structure change is sent.
  if (translates == translatesAutoresizingMask_) return;
  translatesAutoresizingMask_ = translates;
  // Once a view stops translating, it may start to take part in constraint layout, so a pending
  // update mark is carried up its ancestors.
  if (!translates && needsUpdateConstraints_) markSubtreeNeedsUpdateConstraints();
  View& root = treeRoot();
  // The engine is told only if the root already has one; this call never creates it.
  if (root.constraintState_ && root.constraintState_->engine) constraintStructureChanged();
}

LayoutPriority View::contentHuggingPriority(LayoutAxis axis) const {
  // Without state, the defaults are low hugging and high compression resistance; the stored values
  // are indexed by axis.
  return constraintState_ ? constraintState_->hugging[int(axis)] : kLayoutPriorityDefaultLow;
}

LayoutPriority View::contentCompressionResistancePriority(LayoutAxis axis) const {
  return constraintState_ ? constraintState_->compression[int(axis)] : kLayoutPriorityDefaultHigh;
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis) {
  // A priority must be greater than 0 and at most 1000, required included.
  PLATFORM_ASSERT(priority > 0 && priority <= kLayoutPriorityRequired, "a priority lies in (0, 1000]");
  constraintState().hugging[int(axis)] = priority;
  invalidateIntrinsicContentSize();
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis) {
  PLATFORM_ASSERT(priority > 0 && priority <= kLayoutPriorityRequired, "a priority lies in (0, 1000]");
  constraintState().compression[int(axis)] = priority;
  invalidateIntrinsicContentSize();
}

void View::invalidateIntrinsicContentSize() {
  // The superview's layout depends on this view's size, so it is marked first, whether or not an
  // engine exists.
  if (auto parent = superview()) parent->setNeedsLayout();
  View& root = treeRoot();
  if (root.constraintState_ && root.constraintState_->engine) {
    root.constraintState_->engine->intrinsicSizeChanged(shared_from_this());
    root.treeNeedsLayout();
  }
}

const std::vector<std::shared_ptr<LayoutGuide>>& View::layoutGuides() const {
  return constraintState_ ? constraintState_->guides : kNoGuides;
}

void View::addLayoutGuide(const std::shared_ptr<LayoutGuide>& guide) {
  if (!guide) return;
  // Adding a guide the view already owns is a no-op; a guide owned elsewhere is moved.
  if (auto old = guide->owningView()) {
    if (old.get() == this) return;
    old->removeLayoutGuide(guide);
  }
  constraintState().guides.push_back(guide);
  guide->owningView_ = weak_from_this();
  constraintStructureChanged();
}

void View::removeLayoutGuide(const std::shared_ptr<LayoutGuide>& guide) {
  // As with constraints, only the owning view removes a guide, and a repeat call does nothing.
  if (!guide || !constraintState_ || guide->owningView().get() != this) return;
  auto& list = constraintState_->guides;
  list.erase(std::remove(list.begin(), list.end(), guide), list.end());
  guide->owningView_.reset();
  constraintStructureChanged();
}

// --- The constraint pass -------------------------------------------------------------------------

void View::markSubtreeNeedsUpdateConstraints() {
  // The mark climbs until it meets a view already marked. An already-marked view's ancestors were
  // marked when it was, so the climb can stop there; only a climb that reaches the root asks for
  // layout.
  View* view = this;
  while (!view->subtreeNeedsUpdateConstraints_) {
    view->subtreeNeedsUpdateConstraints_ = true;
    auto parent = view->superview();
    if (!parent) {
      view->treeNeedsLayout();
      return;
    }
    view = parent.get();
  }
}

void View::setNeedsUpdateConstraints() {
  needsUpdateConstraints_ = true;
  markSubtreeNeedsUpdateConstraints();
}

void View::updateConstraintsIfNeeded() {
  if (subtreeNeedsUpdateConstraints_) runConstraintPass();
}

// The base view has nothing of its own to update; the pass calls this once per mark.
void View::updateConstraints() {}

void View::runConstraintPass() {
  // Holds this view alive for the whole pass, since updateConstraints of a subview may change the
  // tree.
  std::shared_ptr<View> keep = shared_from_this();
  // Subviews first; a view that marks itself again during its own pass gets one more run.
  for (int sweep = 0; subtreeNeedsUpdateConstraints_ && sweep < 2; ++sweep) {
    subtreeNeedsUpdateConstraints_ = false;
    // The copy keeps iteration valid if subviews change during the pass; a child moved to another
    // parent meanwhile is skipped by the superview check.
    std::vector<std::shared_ptr<View>> children = subviews_;
    for (const auto& child : children)
      if (child->subtreeNeedsUpdateConstraints_ && child->superview_.lock() == keep) child->runConstraintPass();
    if (needsUpdateConstraints_) {
      needsUpdateConstraints_ = false;
      updateConstraints();
    }
  }
  // The flag is cleared after at most two sweeps, so a mark made during the second sweep does not
  // start a third.
  subtreeNeedsUpdateConstraints_ = false;
}

// Runs any pending constraint pass from the root first, so that updateConstraints overrides have
// settled the constraints before the engine solves them.
void View::solveConstraintsForLayout() {
  View& root = treeRoot();
  // lock() gives an empty pointer instead of throwing when the root is not owned by a shared_ptr.
  std::shared_ptr<View> keep = root.weak_from_this().lock();
  if (root.subtreeNeedsUpdateConstraints_) root.runConstraintPass();
  if (root.constraintState_ && root.constraintState_->engine) root.constraintState_->engine->update();
}

// --- Tree moves ------------------------------------------------------------------------------------

bool View::constraintsWillLeaveTree() {
  // A view with no superview, or a tree with no engine, has nothing to detach, so false is
  // returned.
  auto parent = superview();
  if (!parent) return false;
  View& root = treeRoot();
  if (!root.constraintState_ || !root.constraintState_->engine) return false;  // no constraints in the tree
  // Constraints above this view that tie it (or its subviews) to the rest of the tree go.
  for (auto ancestor = parent; ancestor; ancestor = ancestor->superview()) {
    if (!ancestor->constraintState_) continue;
    auto& list = ancestor->constraintState_->constraints;
    for (auto it = list.begin(); it != list.end();) {
      // Only constraints installed on ancestors are dropped; those installed on this view or below
      // it travel with the subtree.
      if (refersTo(**it, *this)) {
        (*it)->owner_.reset();
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
  root.constraintState_->engine->structureChanged();
  root.treeNeedsLayout();
  // Returning true reports that constraints left the tree's engine.
  return true;
}

// The engine must end up only on the new root. The structure is re-announced when either side had
// an engine, or when a constrained subtree that left its old tree still carries constraints.
void View::constraintsDidEnterTree(bool leftConstrainedTree) {
  View& root = treeRoot();
  bool hadEngine = constraintState_ && constraintState_->engine;
  // A view that was a root with its own engine and now sits below another root gives that engine
  // up.
  if (&root != this && hadEngine) constraintState_->engine.reset();  // no longer a root
  bool rootHasEngine = root.constraintState_ && root.constraintState_->engine;
  if (hadEngine || rootHasEngine || (leftConstrainedTree && subtreeHasConstraints(*this)))
    constraintStructureChanged();
  // A view takes part in constraint layout when it requires it, does not translate its
  // autoresizing mask, or has installed constraints.
  bool participates = requiresConstraintBasedLayout() || !translatesAutoresizingMask_ ||
                      (constraintState_ && !constraintState_->constraints.empty());
  if (subtreeNeedsUpdateConstraints_ || (needsUpdateConstraints_ && participates)) {
    subtreeNeedsUpdateConstraints_ = false;  // so that the mark climbs into the new tree
    markSubtreeNeedsUpdateConstraints();
  }
}

}  // namespace platform::ui
