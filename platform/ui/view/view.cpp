// View properties, tint, hit testing and coordinate conversion.
#include "platform/ui/view/view.h"

#include "platform/base/assert.h"
#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/layout/internal/view_constraint_state.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

// Each plain view gets a fresh Layer of its own.
View::View(Rect frame) : View(frame, std::make_shared<Layer>()) {}

View::View(Rect frame, std::shared_ptr<Layer> layer) : layer_(std::move(layer)) {
  PLATFORM_ASSERT(layer_ != nullptr, "a view needs a layer");
  // A layer points back at one view only; a layer passed in must not already serve another.
  PLATFORM_ASSERT(layer_->view_ == nullptr, "the layer already backs another view");
  // The destructor clears this back pointer, so a layer kept alive elsewhere then reports no view.
  layer_->view_ = this;
  layer_->setFrame(frame);
}

View::~View() {
  // Each gesture recogniser is told to leave this view before the layer forgets it.
  for (const auto& recognizer : gestureRecognizers_) recognizer->leaveView();
  layer_->view_ = nullptr;
  // Subviews that outlive this view leave its layer too, so that their layers stay where they are.
  for (const auto& subview : subviews_) subview->layer_->removeFromSuperlayer();
}

void View::checkLayerClass(bool ok) { PLATFORM_ASSERT(ok, "the view's layer is not of the class asked for"); }

void View::setTransform(const AffineTransform& transform) {
  layer_->setTransform(Transform3D::fromAffine(transform));
}

void View::setHidden(bool hidden) { layer_->setHidden(hidden); }

// --- Tint ------------------------------------------------------------------------------------

Color View::defaultTintColor() { return Color::rgba(0, 122.0 / 255, 1, 1); }

// Walks up the superview chain to the first view with its own tint, locking each weak superview
// pointer in turn; with none found, the system blue.
Color View::tintColor() const {
  for (const View* v = this; v;) {
    if (v->tintColor_) return *v->tintColor_;
    auto parent = v->superview_.lock();
    v = parent.get();
  }
  return defaultTintColor();
}

// Compares the effective tint before and after, so setting the colour a view already inherits, or
// clearing one equal to the inherited colour, announces nothing.
void View::setTintColor(std::optional<Color> color) {
  Color before = tintColor();
  tintColor_ = color;
  if (tintColor() != before) notifyTintChange();
}

void View::notifyTintChange() {
  tintColorDidChange();
  // Copied so a hook that changes the subviews cannot disturb this walk.
  std::vector<std::shared_ptr<View>> children = subviews_;
  // A child with its own tint stops the walk, and so does its subtree, which inherits from it.
  for (const auto& child : children)
    if (!child->tintColor_) child->notifyTintChange();
}

void View::tintColorDidChange() {}

// --- Identity --------------------------------------------------------------------------------

std::shared_ptr<View> View::viewWithTag(int tag) {
  // Checks itself before its subviews; since every tag starts at 0, asking for 0 usually returns
  // the view searched from.
  if (tag_ == tag) return shared_from_this();
  for (const auto& subview : subviews_)
    if (auto found = subview->viewWithTag(tag)) return found;
  return nullptr;
}

// --- Hit testing -----------------------------------------------------------------------------

bool View::pointInside(Point point) const { return bounds().contains(point); }

std::shared_ptr<View> View::hitTest(Point point) {
  // Any of these refusals rejects the whole subtree, so with the default pointInside a subview
  // sticking out of its superview's bounds cannot be hit there.
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01 || !pointInside(point)) return nullptr;
  std::vector<std::shared_ptr<View>> children = subviews_;
  // subviews_ runs back to front, so reverse order asks the frontmost subview first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    // Maps the point into the child's bounds space; a child whose layer gives no mapping is
    // skipped.
    auto local = (*it)->layer_->fromSuperlayer(point);
    if (!local) continue;
    if (auto hit = (*it)->hitTest(*local)) return hit;
  }
  return shared_from_this();
}

// --- Coordinates -----------------------------------------------------------------------------

const Layer* View::targetLayer(const View* view) const {
  // With no target view, climbs to the topmost superview and converts against its layer.
  if (view) return view->layer_.get();
  const View* root = this;
  for (auto parent = superview(); parent; parent = parent->superview()) root = parent.get();
  return root->layer_.get();
}

Point View::convertPoint(Point point, const View* to) const {
  return layer_->convertPoint(point, targetLayer(to));
}

Point View::convertPointFrom(Point point, const View* from) const {
  return layer_->convertPointFrom(point, targetLayer(from));
}

Rect View::convertRect(const Rect& rect, const View* to) const {
  return layer_->convertRect(rect, targetLayer(to));
}

Rect View::convertRectFrom(const Rect& rect, const View* from) const {
  return layer_->convertRectFrom(rect, targetLayer(from));
}

Rect View::convertRectToFixedCoordinateSpace(const Rect& rect) const {
  // Goes through screen coordinates, which the main screen then maps to its fixed space.
  return Screen::main().convertRectToFixed(convertRectToScreen(rect));
}

TraitCollection View::traitCollection() const { return Screen::main().traitCollection(); }

Rect View::accessibilityFrame() const {
  // An explicitly set frame wins; otherwise the bounds converted to screen coordinates.
  if (const auto& set = explicitAccessibilityFrame()) return *set;
  return convertRectToScreen(bounds());
}

}  // namespace platform::ui
