// Layer properties, tree and layout pass.
#include "platform/ui/layer/layer.h"

#include <algorithm>
#include <cmath>

#include "platform/base/assert.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

Layer::ChangeHook& hookSlot() {
  static Layer::ChangeHook hook;
  return hook;
}

double unitInterval(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

Layer::Layer() = default;
Layer::~Layer() = default;

void Layer::setChangeHook(ChangeHook hook) { hookSlot() = std::move(hook); }
const Layer::ChangeHook& Layer::changeHook() { return hookSlot(); }

void Layer::notifyChange(std::string_view key, const LayerValue& oldValue) {
  if (const ChangeHook& hook = changeHook()) hook(*this, key, oldValue);
}

// --- Geometry --------------------------------------------------------------------------------

void Layer::setBounds(Rect bounds) {
  bool resized = bounds.size != bounds_.size;
  changeValue("bounds", bounds_, bounds);
  if (resized) setNeedsLayout();
}

void Layer::setPosition(Point position) { changeValue("position", position_, position); }
void Layer::setAnchorPoint(Point anchorPoint) { changeValue("anchorPoint", anchorPoint_, anchorPoint); }
void Layer::setZPosition(double z) { changeValue("zPosition", zPosition_, z); }
void Layer::setTransform(const Transform3D& t) { changeValue("transform", transform_, t); }
void Layer::setSublayerTransform(const Transform3D& t) { changeValue("sublayerTransform", sublayerTransform_, t); }

Rect Layer::frame() const {
  Point a{bounds_.minX() + anchorPoint_.x * bounds_.width(), bounds_.minY() + anchorPoint_.y * bounds_.height()};
  if (transform_.isIdentity())
    return {position_.x - (a.x - bounds_.minX()), position_.y - (a.y - bounds_.minY()), bounds_.width(),
            bounds_.height()};
  // The box of the four corners turned about the anchor point.
  Rect box = Rect::null();
  for (Point corner : {Point{bounds_.minX(), bounds_.minY()}, Point{bounds_.maxX(), bounds_.minY()},
                       Point{bounds_.minX(), bounds_.maxY()}, Point{bounds_.maxX(), bounds_.maxY()}}) {
    Point q = transform_.apply(Point{corner.x - a.x, corner.y - a.y});
    box = box.unionWith(Rect{Point{position_.x + q.x, position_.y + q.y}, Size{}});
  }
  return box;
}

void Layer::setFrame(Rect frame) {
  frame = frame.standardized();
  if (frame.isNull()) return;
  Rect b = bounds_;
  b.size = frame.size;
  setBounds(b);
  setPosition({frame.minX() + anchorPoint_.x * frame.width(), frame.minY() + anchorPoint_.y * frame.height()});
}

// --- Appearance ------------------------------------------------------------------------------

void Layer::setOpacity(double opacity) { changeValue("opacity", opacity_, unitInterval(opacity)); }
void Layer::setHidden(bool hidden) { changeValue("hidden", hidden_, hidden); }
void Layer::setBackgroundColor(std::optional<Color> c) { changeValue("backgroundColor", backgroundColor_, c); }
void Layer::setCornerRadius(double radius) { changeValue("cornerRadius", cornerRadius_, std::max(radius, 0.0)); }
void Layer::setBorderWidth(double width) { changeValue("borderWidth", borderWidth_, std::max(width, 0.0)); }
void Layer::setBorderColor(std::optional<Color> c) { changeValue("borderColor", borderColor_, c); }
void Layer::setMasksToBounds(bool masks) { changeValue("masksToBounds", masksToBounds_, masks); }

void Layer::setMask(std::shared_ptr<Layer> mask) {
  if (mask == mask_) return;
  PLATFORM_ASSERT(mask.get() != this, "a layer cannot mask itself");
  if (mask) mask->removeFromSuperlayer();
  mask_ = std::move(mask);
}

void Layer::setShadowColor(std::optional<Color> c) { changeValue("shadowColor", shadowColor_, c); }
void Layer::setShadowOpacity(double opacity) { changeValue("shadowOpacity", shadowOpacity_, unitInterval(opacity)); }
void Layer::setShadowOffset(Size offset) { changeValue("shadowOffset", shadowOffset_, offset); }
void Layer::setShadowRadius(double radius) { changeValue("shadowRadius", shadowRadius_, std::max(radius, 0.0)); }
void Layer::setShadowPath(std::optional<Path> path) { changeValue("shadowPath", shadowPath_, std::move(path)); }

void Layer::setContents(std::shared_ptr<const Image> image) { contents_ = std::move(image); }
void Layer::setContentsRect(Rect rect) { changeValue("contentsRect", contentsRect_, rect); }
void Layer::setContentsGravity(ContentsGravity gravity) { contentsGravity_ = gravity; }
void Layer::setContentsScale(double scale) {
  if (scale > 0 && std::isfinite(scale)) changeValue("contentsScale", contentsScale_, scale);
}
void Layer::setShouldRasterize(bool rasterize) { changeValue("shouldRasterize", shouldRasterize_, rasterize); }
void Layer::setRasterizationScale(double scale) {
  if (scale > 0 && std::isfinite(scale)) changeValue("rasterizationScale", rasterizationScale_, scale);
}
void Layer::setAllowsGroupOpacity(bool allows) { changeValue("allowsGroupOpacity", allowsGroupOpacity_, allows); }

// --- Tree ------------------------------------------------------------------------------------

bool Layer::isDescendant(const Layer& ancestor) const {
  for (const Layer* l = this; l; l = l->superlayer_.lock().get())
    if (l == &ancestor) return true;
  return false;
}

void Layer::insertAt(const std::shared_ptr<Layer>& layer, std::size_t index) {
  PLATFORM_ASSERT(layer != nullptr, "no layer to insert");
  PLATFORM_ASSERT(!isDescendant(*layer), "a layer cannot contain itself or its ancestor");
  std::shared_ptr<Layer> keep = layer;  // removal may drop the last other reference
  if (keep->superlayer_.lock().get() == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), keep);
    std::size_t old = static_cast<std::size_t>(it - sublayers_.begin());
    sublayers_.erase(it);
    if (old < index) --index;
  } else {
    keep->removeFromSuperlayer();
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = weak_from_this();
  if (keep->subtreeNeedsLayout_) markSubtreeNeedsLayout();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertAt(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) { insertAt(layer, index); }

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  insertAt(layer, static_cast<std::size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  insertAt(layer, it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  auto& list = parent->sublayers_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& l) { return l.get() == this; });
  if (it != list.end()) list.erase(it);
}

// --- Layout ----------------------------------------------------------------------------------

void Layer::setNeedsLayout() {
  needsLayout_ = true;
  markSubtreeNeedsLayout();
}

void Layer::markSubtreeNeedsLayout() {
  Layer* layer = this;
  while (!layer->subtreeNeedsLayout_) {
    layer->subtreeNeedsLayout_ = true;
    auto parent = layer->superlayer_.lock();
    if (!parent) {
      // The whole tree now waits for a pass; a window schedules one.
      if (View* v = layer->view_) v->treeNeedsLayout();
      return;
    }
    layer = parent.get();
  }
}

void Layer::layoutIfNeeded() {
  // A marked ancestor may move or resize this layer, so its pass comes first.
  for (auto parent = superlayer_.lock(); parent; parent = parent->superlayer_.lock())
    if (parent->needsLayout_) return parent->layoutIfNeeded();
  layoutPass();
}

void Layer::layoutPass() {
  std::shared_ptr<Layer> keep = shared_from_this();
  // A layer marked again during its own layout gets a second run in this pass, not an endless one.
  for (int runs = 0; needsLayout_ && runs < 2; ++runs) {
    needsLayout_ = false;
    layoutSublayers();
  }
  subtreeNeedsLayout_ = false;
  // Sublayers may be added or removed by a child's layout: walk a copy.
  std::vector<std::shared_ptr<Layer>> children = sublayers_;
  for (const auto& child : children)
    if (child->subtreeNeedsLayout_ && child->superlayer_.lock().get() == this) child->layoutPass();
  if (needsLayout_) subtreeNeedsLayout_ = true;
}

void Layer::layoutSublayers() {
  if (view_) view_->layoutSubviews();
}

// --- Coordinates -----------------------------------------------------------------------------

Point Layer::toSuperlayer(Point p) const {
  Point a{bounds_.minX() + anchorPoint_.x * bounds_.width(), bounds_.minY() + anchorPoint_.y * bounds_.height()};
  Point q = transform_.apply(Point{p.x - a.x, p.y - a.y});
  if (auto parent = superlayer_.lock(); parent && !parent->sublayerTransform_.isIdentity()) {
    // The superlayer's sublayer transform turns about the centre of its bounds.
    const Rect& pb = parent->bounds_;
    Point c{pb.midX(), pb.midY()};
    Point r = parent->sublayerTransform_.apply(Point{position_.x + q.x - c.x, position_.y + q.y - c.y});
    return {r.x + c.x, r.y + c.y};
  }
  return {position_.x + q.x, position_.y + q.y};
}

std::optional<Point> Layer::fromSuperlayer(Point p) const {
  if (auto parent = superlayer_.lock(); parent && !parent->sublayerTransform_.isIdentity()) {
    auto inverse = parent->sublayerTransform_.inverted();
    if (!inverse) return std::nullopt;
    const Rect& pb = parent->bounds_;
    Point c{pb.midX(), pb.midY()};
    Point r = inverse->apply(Point{p.x - c.x, p.y - c.y});
    p = {r.x + c.x, r.y + c.y};
  }
  Point q{p.x - position_.x, p.y - position_.y};
  if (!transform_.isIdentity()) {
    auto inverse = transform_.inverted();
    if (!inverse) return std::nullopt;
    q = inverse->apply(q);
  }
  Point a{bounds_.minX() + anchorPoint_.x * bounds_.width(), bounds_.minY() + anchorPoint_.y * bounds_.height()};
  return Point{q.x + a.x, q.y + a.y};
}

namespace {

constexpr double kUnreachable = INFINITY;

// The chain from `layer` up to its root, layer first.
std::vector<const Layer*> chainToRoot(const Layer* layer) {
  std::vector<const Layer*> chain;
  for (auto l = layer; l;) {
    chain.push_back(l);
    auto parent = l->superlayer();
    l = parent.get();
  }
  return chain;
}

}  // namespace

Point Layer::convertPoint(Point p, const Layer* to) const {
  if (to == this) return p;
  // Up to the outer space of this tree, then down into `to`.
  for (const Layer* l : chainToRoot(this)) p = l->toSuperlayer(p);
  if (!to) return p;
  return to->convertPointFrom(p, nullptr);
}

Point Layer::convertPointFrom(Point p, const Layer* from) const {
  if (from == this) return p;
  if (from) return from->convertPoint(p, this);
  auto chain = chainToRoot(this);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto q = (*it)->fromSuperlayer(p);
    if (!q) return {kUnreachable, kUnreachable};
    p = *q;
  }
  return p;
}

Rect Layer::convertRect(const Rect& r, const Layer* to) const {
  if (r.isNull()) return Rect::null();
  Rect out = Rect::null();
  for (Point corner : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.minX(), r.maxY()},
                       Point{r.maxX(), r.maxY()}}) {
    Point p = convertPoint(corner, to);
    if (std::isinf(p.x) || std::isinf(p.y)) return Rect::null();
    out = out.unionWith(Rect{p, Size{}});
  }
  return out;
}

Rect Layer::convertRectFrom(const Rect& r, const Layer* from) const {
  if (from) return from->convertRect(r, this);
  if (r.isNull()) return Rect::null();
  Rect out = Rect::null();
  for (Point corner : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.minX(), r.maxY()},
                       Point{r.maxX(), r.maxY()}}) {
    Point p = convertPointFrom(corner, nullptr);
    if (std::isinf(p.x) || std::isinf(p.y)) return Rect::null();
    out = out.unionWith(Rect{p, Size{}});
  }
  return out;
}

std::optional<LayerValue> Layer::presentationValue(std::string_view key) const {
  if (presentation_)
    if (auto value = presentation_->presentationValue(*this, key)) return value;
  return valueForKey(key);
}

}  // namespace platform::ui
