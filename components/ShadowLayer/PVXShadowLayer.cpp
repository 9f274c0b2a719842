// The shadow layer: metrics applied as animations, layout of the two shadow sublayers and their
// masks.
#include "components/ShadowLayer/PVXShadowLayer.h"

#include <algorithm>
#include <vector>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"

using platform::ui::AnimatableValue;
using platform::ui::AnimationGroup;
using platform::ui::BasicAnimation;
using platform::ui::Color;
using platform::ui::Layer;
using platform::ui::LayerAnimations;
using platform::ui::Point;
using platform::ui::ShapeLayer;
using platform::ui::Transaction;

namespace {

// Changes made without implicit animations.
template <class Changes>
void withoutActions(Changes&& changes) {
  Transaction::begin();
  Transaction::setDisableActions(true);
  changes();
  Transaction::commit();
}

std::shared_ptr<ShapeLayer> makeShadowSublayer() {
  auto layer = std::make_shared<ShapeLayer>();
  withoutActions([&] {
    layer->setBackgroundColor(Color::clear());
    layer->setShadowColor(Color::black());
    // A shape layer fills its path black by default; these cast shadows only.
    layer->setFillColor(std::nullopt);
  });
  return layer;
}

Point middle(const platform::ui::Rect& r) { return {r.midX(), r.midY()}; }

// One animation of `key` from what `shown` (a sublayer's animations) shows now to `to`, for the
// enclosing transaction's duration.
std::unique_ptr<BasicAnimation> shadowAnimation(LayerAnimations& shown, const char* key, AnimatableValue to) {
  auto animation = std::make_unique<BasicAnimation>(key);
  if (auto value = shown.presentationValue(key)) animation->setFromValue(std::move(*value));
  animation->setToValue(std::move(to));
  animation->setDuration(Transaction::animationDuration());
  return animation;
}

std::unique_ptr<AnimationGroup> shadowGroup(LayerAnimations& shown, double radius, platform::ui::Size offset,
                                            float opacity) {
  auto group = std::make_unique<AnimationGroup>();
  group->addAnimation(shadowAnimation(shown, "shadowOffset", offset));
  group->addAnimation(shadowAnimation(shown, "shadowRadius", radius));
  group->addAnimation(shadowAnimation(shown, "shadowOpacity", double(opacity)));
  group->setDuration(Transaction::animationDuration());
  return group;
}

}  // namespace

PVXShadowLayer::PVXShadowLayer() : bottomShadow_(makeShadowSublayer()) {
  topShadow_ = makeShadowSublayer();
  addSublayer(bottomShadow_);
  addSublayer(topShadow_);
}

void PVXShadowLayer::setElevation(double elevation) {
  elevation_ = elevation;
  setMetrics(*PVXShadowMetrics::metricsWithElevation(elevation));
}

void PVXShadowLayer::setMetrics(const PVXShadowMetrics& metrics) {
  // Both groups start from what shows now, read before the running animations go. Each group is
  // made for its sublayer alone and handed over, not copied.
  auto& topAnimations = LayerAnimations::of(*topShadow_);
  auto& bottomAnimations = LayerAnimations::of(*bottomShadow_);
  auto top = shadowGroup(topAnimations, metrics.topShadowRadius(), metrics.topShadowOffset(), metrics.topShadowOpacity());
  auto bottom = shadowGroup(bottomAnimations, metrics.bottomShadowRadius(), metrics.bottomShadowOffset(),
                            metrics.bottomShadowOpacity());
  topAnimations.removeAllAnimations();
  bottomAnimations.removeAllAnimations();
  topAnimations.addAnimation(std::move(top));
  bottomAnimations.addAnimation(std::move(bottom));

  // The model values, without implicit animations of their own on top of the groups.
  withoutActions([&] {
    topShadow_->setShadowOffset(metrics.topShadowOffset());
    topShadow_->setShadowRadius(metrics.topShadowRadius());
    topShadow_->setShadowOpacity(metrics.topShadowOpacity());
    bottomShadow_->setShadowOffset(metrics.bottomShadowOffset());
    bottomShadow_->setShadowRadius(metrics.bottomShadowRadius());
    bottomShadow_->setShadowOpacity(metrics.bottomShadowOpacity());
  });
}

void PVXShadowLayer::setShadowPath(std::optional<Path> path) {
  // The same path again (each layout of a button sets it) leaves the shadows and masks as they are.
  if (path == shadowPath() && path == topShadow_->shadowPath() && path == bottomShadow_->shadowPath()) return;
  Layer::setShadowPath(path);
  // The shadows follow the shape at once, as at layout.
  withoutActions([&] {
    topShadow_->setShadowPath(path);
    bottomShadow_->setShadowPath(std::move(path));
  });
  // Masks fit the sublayers' bounds: before the sublayers have the layer's size (a new or resized
  // layer) the layout coming builds them.
  const bool laidOut = topShadow_->bounds() == bounds() && bottomShadow_->bounds() == bounds();
  if (!shadowMaskEnabled_) return;
  if (laidOut && !bounds().isEmpty())
    withoutActions([&] { rebuildMasks(true); });
  else
    setNeedsLayout();
}

void PVXShadowLayer::setShadowColor(std::optional<Color> color) {
  Layer::setShadowColor(color);
  topShadow_->setShadowColor(color);
  bottomShadow_->setShadowColor(color);
}

void PVXShadowLayer::setShouldRasterize(bool rasterize) {
  Layer::setShouldRasterize(rasterize);
  topShadow_->setShouldRasterize(rasterize);
  bottomShadow_->setShouldRasterize(rasterize);
}

void PVXShadowLayer::setBounds(Rect bounds) {
  Layer::setBounds(bounds);
  dropSublayerPathsIfResized();
}

void PVXShadowLayer::dropSublayerPathsIfResized() {
  const Size size = bounds().size;
  if (size == laidOutSize_) return;
  laidOutSize_ = size;
  topShadow_->setShadowPath(std::nullopt);
  bottomShadow_->setShadowPath(std::nullopt);
  setNeedsLayout();
}

void PVXShadowLayer::layoutSublayers() {
  Layer::layoutSublayers();
  commonLayoutSublayers();
}

void PVXShadowLayer::renderInContext(platform::ui::GraphicsContext& context) {
  // The platform's drawing shows masked sublayers and their shadows, so nothing is filled or drawn a
  // second time here: that would darken each shadow and paint the background around a round shape.
  commonLayoutSublayers();
  Layer::renderInContext(context);
}

void PVXShadowLayer::commonLayoutSublayers() {
  // The shadows follow the shape at once: a layout is no animation.
  withoutActions([&] {
    // A size change made through the plain layer's (or a view's) setter shows up here first.
    dropSublayerPathsIfResized();
    const Rect b = bounds();
    for (const auto& sublayer : {bottomShadow_, topShadow_}) {
      sublayer->setBounds(b);
      sublayer->setPosition(middle(b));
    }
    if (shadowMaskEnabled_ && !masksFitSublayers()) rebuildMasks(false);
    for (const auto& sublayer : {bottomShadow_, topShadow_})
      if (!sublayer->shadowPath()) sublayer->setShadowPath(shadowPath() ? *shadowPath() : defaultShadowPath());
  });
}

PVXShadowLayer::Path PVXShadowLayer::defaultShadowPath() const {
  if (cornerRadius() > 0) return Path::roundedRect(bounds(), cornerRadius());
  return Path::rect(bounds());
}

PVXShadowLayer::Size PVXShadowLayer::shadowSpreadForElevation(double elevation) {
  const auto metrics = PVXShadowMetrics::metricsWithElevation(elevation);
  const double radius = std::max(metrics->topShadowRadius(), metrics->bottomShadowRadius());
  return {radius + std::max(metrics->topShadowOffset().width, metrics->bottomShadowOffset().width),
          radius + std::max(metrics->topShadowOffset().height, metrics->bottomShadowOffset().height)};
}

std::shared_ptr<ShapeLayer> PVXShadowLayer::shadowLayerMaskForLayer(const Layer& sublayer) {
  // The largest shadow the kit casts: the mask must leave all of it visible outside the shape.
  const Size spread = shadowSpreadForElevation(PVXShadowElevationDialog);
  const Rect b = sublayer.bounds();
  const Rect outer{b.origin.x - 2 * spread.width, b.origin.y - 2 * spread.height, b.size.width + 4 * spread.width,
                   b.size.height + 4 * spread.height};
  Path path = Path::rect(outer);
  if (sublayer.shadowPath()) {
    path.addPath(*sublayer.shadowPath());
  } else if (sublayer.cornerRadius() > 0) {
    path.addRoundedRect(b, sublayer.cornerRadius());
  } else {
    path.addRect(b);
  }
  auto mask = std::make_shared<ShapeLayer>();
  mask->setBounds(outer);
  mask->setPosition(middle(b));
  mask->setPath(std::move(path));
  mask->setFillRule(platform::ui::FillRule::EvenOdd);
  mask->setFillColor(Color::black());
  return mask;
}

PVXShadowLayer::MaskedShape PVXShadowLayer::shapeOf(const Layer& sublayer) {
  return {sublayer.bounds(), sublayer.shadowPath(), sublayer.cornerRadius()};
}

bool PVXShadowLayer::masksFitSublayers() const {
  // A mask depends only on its sublayer's bounds, shadow path and corner radius.
  return topShadow_->mask() && bottomShadow_->mask() && topMasked_ == shapeOf(*topShadow_) &&
         bottomMasked_ == shapeOf(*bottomShadow_);
}

void PVXShadowLayer::rebuildMasks(bool topFirst) {
  auto build = [](ShapeLayer& sublayer, std::optional<MaskedShape>& masked) {
    sublayer.setMask(shadowLayerMaskForLayer(sublayer));
    masked = shapeOf(sublayer);
  };
  if (topFirst) {
    build(*topShadow_, topMasked_);
    build(*bottomShadow_, bottomMasked_);
  } else {
    build(*bottomShadow_, bottomMasked_);
    build(*topShadow_, topMasked_);
  }
}

void PVXShadowLayer::setApplyShadowMask(bool apply) {
  shadowMaskEnabled_ = apply;
  if (apply) {
    rebuildMasks(true);
  } else {
    topShadow_->setMask(nullptr);
    bottomShadow_->setMask(nullptr);
  }
}
