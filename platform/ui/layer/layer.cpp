// Layer properties, tree and layout pass.
#include "platform/ui/layer/layer.h"

#include <algorithm>
#include <cmath>

#include "platform/base/assert.h"
#include "platform/ui/layer/internal/prefetch.h"
#include "platform/ui/layer/internal/unit_interval.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// One hook for the whole process, made on first use and empty until setChangeHook fills it;
// notifyChange and changeValue read it through changeHook().
Layer::ChangeHook& hookSlot() {
  static Layer::ChangeHook hook;
  return hook;
}

}  // namespace

Layer::Layer() = default;

// Sublayers held elsewhere outlive this layer; clearing their back pointers keeps them from
// pointing at a destroyed superlayer.
Layer::~Layer() {
  for (const auto& sublayer : sublayers_) sublayer->superlayer_ = nullptr;
}

// Read-only defaults shared by every layer whose extras were never made, so reading an extra
// property allocates nothing.
const Layer::Extras& Layer::defaultExtras() {
  static const Extras defaults;
  return defaults;
}

Layer::Extras& Layer::mutableExtras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

std::shared_ptr<Layer> Layer::superlayer() const {
  // The raw back pointer becomes shared ownership only if the superlayer is itself held by a
  // std::shared_ptr; otherwise the lock gives nullptr.
  return superlayer_ ? superlayer_->weak_from_this().lock() : nullptr;
}

void Layer::setChangeHook(ChangeHook hook) { hookSlot() = std::move(hook); }
const Layer::ChangeHook& Layer::changeHook() { return hookSlot(); }

void Layer::notifyChange(std::string_view key, const LayerValue& oldValue) {
  if (const ChangeHook& hook = changeHook()) hook(*this, key, oldValue);
}

// --- Geometry --------------------------------------------------------------------------------

void Layer::setBounds(Rect bounds) {
  // Taken before changeValue overwrites bounds_. A change of origin alone, as when scrolling, does
  // not mark the layer for layout.
  bool resized = bounds.size != bounds_.size;
  changeValue("bounds", bounds_, bounds);
  if (resized) setNeedsLayout();
}

void Layer::setPosition(Point position) { changeValue("position", position_, position); }
void Layer::setAnchorPoint(Point anchorPoint) { changeValue("anchorPoint", anchorPoint_, anchorPoint); }
void Layer::setZPosition(double z) { changeExtra("zPosition", &Extras::zPosition, z); }
void Layer::setTransform(const Transform3D& t) {
  changeExtra("transform", &Extras::transform, t);
  // Cached outside the extras so that frame() and toSuperlayer() can skip the transform without
  // touching the extras.
  transformIsIdentity_ = t.isIdentity();
}
void Layer::setSublayerTransform(const Transform3D& t) {
  changeExtra("sublayerTransform", &Extras::sublayerTransform, t);
  // Setting the identity on a layer without extras makes none, and the default flag already says
  // identity.
  if (extras_) extras_->sublayerTransformIsIdentity = t.isIdentity();
}

Rect Layer::frame() const {
  // The anchor point in bounds space. Example: bounds {0, 0, 100, 50} and anchor (0.5, 0.5) give
  // (50, 25); with position (200, 100) and no transform, the frame is {150, 75, 100, 50}.
  Point a{bounds_.minX() + anchorPoint_.x * bounds_.width(), bounds_.minY() + anchorPoint_.y * bounds_.height()};
  if (transformIsIdentity_)
    return {position_.x - (a.x - bounds_.minX()), position_.y - (a.y - bounds_.minY()), bounds_.width(),
            bounds_.height()};
  // The box of the four corners turned about the anchor point.
  return boxOfMappedCorners(bounds_, [&](Point corner) {
    Point q = extras().transform.apply(Point{corner.x - a.x, corner.y - a.y});
    return Point{position_.x + q.x, position_.y + q.y};
  });
}

void Layer::setFrame(Rect frame) {
  frame = frame.standardized();
  // A null frame changes nothing.
  if (frame.isNull()) return;
  Rect b = bounds_;
  // The bounds keep their origin and only take the frame's size; the position puts the anchor
  // point at the same unit place of the frame. Example: frame {10, 20, 100, 50} with the centre
  // anchor gives position (60, 45).
  b.size = frame.size;
  setBounds(b);
  setPosition({frame.minX() + anchorPoint_.x * frame.width(), frame.minY() + anchorPoint_.y * frame.height()});
}

// --- Appearance ------------------------------------------------------------------------------

void Layer::setOpacity(double opacity) { changeValue("opacity", opacity_, detail::unitInterval(opacity)); }
void Layer::setHidden(bool hidden) { changeValue("hidden", hidden_, hidden); }
void Layer::setBackgroundColor(std::optional<Color> c) { changeExtra("backgroundColor", &Extras::backgroundColor, c); }
// Negative radii become 0.
void Layer::setCornerRadius(double radius) { changeExtra("cornerRadius", &Extras::cornerRadius, std::max(radius, 0.0)); }
void Layer::setBorderWidth(double width) { changeExtra("borderWidth", &Extras::borderWidth, std::max(width, 0.0)); }
void Layer::setBorderColor(std::optional<Color> c) { changeExtra("borderColor", &Extras::borderColor, c); }
void Layer::setMasksToBounds(bool masks) { changeExtra("masksToBounds", &Extras::masksToBounds, masks); }

void Layer::setMask(std::shared_ptr<Layer> mask) {
  if (mask == extras().mask) return;
  PLATFORM_ASSERT(mask.get() != this, "a layer cannot mask itself");
  // A mask belongs to no tree, so it is taken out of any superlayer before it is kept.
  if (mask) mask->removeFromSuperlayer();
  mutableExtras().mask = std::move(mask);
}

void Layer::setShadowColor(std::optional<Color> c) { changeExtra("shadowColor", &Extras::shadowColor, c); }
void Layer::setShadowOpacity(double opacity) { changeExtra("shadowOpacity", &Extras::shadowOpacity, detail::unitInterval(opacity)); }
void Layer::setShadowOffset(Size offset) { changeExtra("shadowOffset", &Extras::shadowOffset, offset); }
void Layer::setShadowRadius(double radius) { changeExtra("shadowRadius", &Extras::shadowRadius, std::max(radius, 0.0)); }
void Layer::setShadowPath(std::optional<Path> path) { changeExtra("shadowPath", &Extras::shadowPath, std::move(path)); }

void Layer::setContents(std::shared_ptr<const Image> image) {
  // Images compare by pointer; setting the same image object again makes no extras.
  if (image != extras().contents) mutableExtras().contents = std::move(image);
}
void Layer::setContentsRect(Rect rect) { changeExtra("contentsRect", &Extras::contentsRect, rect); }
void Layer::setContentsGravity(ContentsGravity gravity) {
  if (gravity != extras().contentsGravity) mutableExtras().contentsGravity = gravity;
}
void Layer::setContentsScale(double scale) {
  // Zero, negative, infinite and not-a-number scales are ignored, keeping the old value.
  if (scale > 0 && std::isfinite(scale)) changeExtra("contentsScale", &Extras::contentsScale, scale);
}
void Layer::setShouldRasterize(bool rasterize) { changeExtra("shouldRasterize", &Extras::shouldRasterize, rasterize); }
void Layer::setRasterizationScale(double scale) {
  if (scale > 0 && std::isfinite(scale)) changeExtra("rasterizationScale", &Extras::rasterizationScale, scale);
}
void Layer::setAllowsGroupOpacity(bool allows) { changeExtra("allowsGroupOpacity", &Extras::allowsGroupOpacity, allows); }

// --- Tree ------------------------------------------------------------------------------------

bool Layer::isDescendant(const Layer& ancestor) const {
  // The walk starts at this layer, so a layer counts as its own descendant; insertAt relies on
  // that to refuse inserting a layer into itself.
  for (const Layer* l = this; l; l = l->superlayer_)
    if (l == &ancestor) return true;
  return false;
}

void Layer::insertAt(const std::shared_ptr<Layer>& layer, std::size_t index) {
  PLATFORM_ASSERT(layer != nullptr, "no layer to insert");
  PLATFORM_ASSERT(!isDescendant(*layer), "a layer cannot contain itself or its ancestor");
  std::shared_ptr<Layer> keep = layer;  // removal may drop the last other reference
  // Moving within the same superlayer: the old slot goes first, which shifts the later ones down.
  // Example: in [A, B, C], inserting A at 2 erases it to give [B, C], lowers the index to 1, and
  // yields [B, A, C].
  if (keep->superlayer_ == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), keep);
    std::size_t old = static_cast<std::size_t>(it - sublayers_.begin());
    sublayers_.erase(it);
    if (old < index) --index;
  } else {
    keep->removeFromSuperlayer();
  }
  // An index past the end appends.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = this;
  // A subtree that still waits for layout marks its new ancestors, so their next pass reaches it.
  if (keep->subtreeNeedsLayout_) markSubtreeNeedsLayout();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertAt(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) { insertAt(layer, index); }

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  // A sibling that is not found leaves the iterator at the end, whose offset is the list size, so
  // the layer is appended.
  insertAt(layer, static_cast<std::size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  // The slot just past the sibling; an unknown sibling appends.
  insertAt(layer, it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
  Layer* parent = superlayer_;
  if (!parent) return;
  // Cleared before the erase, since the erase may destroy this layer.
  superlayer_ = nullptr;
  // Erasing may drop the last reference to this layer: nothing of it is touched afterwards.
  auto& list = parent->sublayers_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& l) { return l.get() == this; });
  if (it != list.end()) list.erase(it);
}

// --- Layout ----------------------------------------------------------------------------------

void Layer::setNeedsLayout() {
  needsLayout_ = true;
  markSubtreeNeedsLayout();
}

// Climbs while the flag is clear and stops at the first marked ancestor, whose own ancestors are
// already marked, so repeated calls cost one step. Only a walk that reaches the root asks its
// view, if any, for a pass.
void Layer::markSubtreeNeedsLayout() {
  Layer* layer = this;
  while (!layer->subtreeNeedsLayout_) {
    layer->subtreeNeedsLayout_ = true;
    Layer* parent = layer->superlayer_;
    if (!parent) {
      // The whole tree now waits for a pass; a window schedules one.
      if (View* v = layer->view_) v->treeNeedsLayout();
      return;
    }
    layer = parent;
  }
}

// The nearest ancestor with needsLayout_ set takes over. Its own call defers in turn to any such
// layer above it, so the highest one lays out and its pass walks down through the marked layers
// below.
void Layer::layoutIfNeeded() {
  // A marked ancestor may move or resize this layer, so its pass comes first.
  for (Layer* parent = superlayer_; parent; parent = parent->superlayer_)
    if (parent->needsLayout_) return parent->layoutIfNeeded();
  std::shared_ptr<Layer> keep = shared_from_this();  // a layout may drop the last other hold
  // The constraints of the view tree come first: they set frames that the layouts below rely on.
  if (view_) view_->solveConstraintsForLayout();
  layoutPass();
  // Layouts that kept marking each other wait for the next pass, which a window schedules.
  if (subtreeNeedsLayout_ && !superlayer_ && view_) view_->treeNeedsLayout();
}

void Layer::prefetchForLayout(const Layer* layer) {
  // The layer's own fields, then the view whose layout it runs, as far as a pass reads them.
  detail::prefetchObject(layer, sizeof(Layer));
  // 128 bytes is two prefetch steps of 64; a layer without a view prefetches nothing more.
  detail::prefetchObject(layer->view_, 128);
}

void Layer::layoutPass() {
  // The first child loads while this layer runs its own layout; the loop below loads each next
  // child ahead of its visit.
  if (!sublayers_.empty()) prefetchForLayout(sublayers_.front().get());
  // A layer marked again during its own layout gets a second run in this pass, not an endless one.
  // The caller holds this layer, so a layout that drops the tree's hold on it is safe.
  for (int runs = 0; needsLayout_ && runs < 2; ++runs) {
    // Cleared before the layout, so a layout that marks this layer again is seen by the loop.
    needsLayout_ = false;
    layoutSublayers();
  }
  // Cleared before the children run, so a mark made during their layouts climbs past this layer to
  // its ancestors instead of stopping here.
  subtreeNeedsLayout_ = false;
  // A child's layout may add or remove sublayers: walk by index, holding the child being laid out,
  // and sweep again for marked children the changes made us pass over.
  for (int sweep = 0; sweep < 2; ++sweep) {
    bool missed = false;
    for (std::size_t i = 0; i < sublayers_.size(); ++i) {
      if (i + 1 < sublayers_.size()) prefetchForLayout(sublayers_[i + 1].get());
      if (!sublayers_[i]->subtreeNeedsLayout_) continue;
      std::shared_ptr<Layer> child = sublayers_[i];
      child->layoutPass();
      // A removal or insertion before i shifts the list, so the layer now at i may be a marked one
      // this sweep never visited.
      if (i >= sublayers_.size() || sublayers_[i] != child) missed = true;
    }
    if (!missed) break;
  }
  // Rebuilt from the children, so that a child still marked after two sweeps keeps this layer
  // marked and a later pass comes back for it.
  for (const auto& child : sublayers_)
    if (child->subtreeNeedsLayout_) subtreeNeedsLayout_ = true;
  if (needsLayout_) subtreeNeedsLayout_ = true;
}

void Layer::layoutSublayers() {
  if (!view_) return;
  // The view's layout may take the view out of the tree that holds it.
  std::shared_ptr<View> keep = view_->shared_from_this();
  keep->runLayout();
}

// --- Coordinates -----------------------------------------------------------------------------

Point Layer::toSuperlayer(Point p) const {
  // Example: bounds {0, 0, 100, 50} with the centre anchor and position (200, 100) send (0, 0) to
  // q = (-50, -25), then to (150, 75), the frame's top-left corner.
  Point a{bounds_.minX() + anchorPoint_.x * bounds_.width(), bounds_.minY() + anchorPoint_.y * bounds_.height()};
  Point q{p.x - a.x, p.y - a.y};
  if (!transformIsIdentity_) q = extras().transform.apply(q);
  if (const Layer* parent = superlayer_; parent && !parent->extras().sublayerTransformIsIdentity) {
    // The superlayer's sublayer transform turns about the centre of its bounds.
    const Rect& pb = parent->bounds_;
    Point c{pb.midX(), pb.midY()};
    Point r = parent->extras().sublayerTransform.apply(Point{position_.x + q.x - c.x, position_.y + q.y - c.y});
    return {r.x + c.x, r.y + c.y};
  }
  return {position_.x + q.x, position_.y + q.y};
}

std::optional<Point> Layer::fromSuperlayer(Point p) const {
  // The reverse of toSuperlayer: the superlayer's sublayer transform is undone first, then the
  // layer's own transform, and each step fails when its transform has no inverse.
  if (const Layer* parent = superlayer_; parent && !parent->extras().sublayerTransformIsIdentity) {
    auto inverse = parent->extras().sublayerTransform.inverted();
    if (!inverse) return std::nullopt;
    const Rect& pb = parent->bounds_;
    Point c{pb.midX(), pb.midY()};
    Point r = inverse->apply(Point{p.x - c.x, p.y - c.y});
    p = {r.x + c.x, r.y + c.y};
  }
  Point q{p.x - position_.x, p.y - position_.y};
  if (!transformIsIdentity_) {
    auto inverse = extras().transform.inverted();
    if (!inverse) return std::nullopt;
    q = inverse->apply(q);
  }
  Point a{bounds_.minX() + anchorPoint_.x * bounds_.width(), bounds_.minY() + anchorPoint_.y * bounds_.height()};
  return Point{q.x + a.x, q.y + a.y};
}

namespace {

// Marks a point that cannot be reached because some transform on the way has no inverse.
constexpr double kUnreachable = INFINITY;

}  // namespace

// Each toSuperlayer step, the root's included, carries the point out to the outer space, where a
// nullptr target stops.
Point Layer::convertPoint(Point p, const Layer* to) const {
  if (to == this) return p;
  // Up to the outer space of this tree, then down into `to`.
  for (const Layer* l = this; l; l = l->superlayer_) p = l->toSuperlayer(p);
  if (!to) return p;
  return to->convertPointFrom(p, nullptr);
}

bool Layer::fromOuterSpace(Point& p) const {
  // The recursion reaches the root first, so transforms are undone from the outside in; one
  // failure anywhere fails the whole walk.
  if (superlayer_ && !superlayer_->fromOuterSpace(p)) return false;
  auto q = fromSuperlayer(p);
  if (!q) return false;
  p = *q;
  return true;
}

Point Layer::convertPointFrom(Point p, const Layer* from) const {
  if (from == this) return p;
  // Mapping from another layer is that layer's mapping into this one: up out of its tree, then
  // down into this layer.
  if (from) return from->convertPoint(p, this);
  if (!fromOuterSpace(p)) return {kUnreachable, kUnreachable};
  return p;
}

Rect Layer::convertRect(const Rect& r, const Layer* to) const {
  return boxOfMappedCorners(r, [&](Point p) { return convertPoint(p, to); });
}

Rect Layer::convertRectFrom(const Rect& r, const Layer* from) const {
  return boxOfMappedCorners(r, [&](Point p) { return convertPointFrom(p, from); });
}

std::optional<LayerValue> Layer::presentationValue(std::string_view key) const {
  // A source that declines a key falls through to the model value.
  if (const auto& source = extras().presentation)
    if (auto value = source->presentationValue(*this, key)) return value;
  return valueForKey(key);
}

}  // namespace platform::ui
