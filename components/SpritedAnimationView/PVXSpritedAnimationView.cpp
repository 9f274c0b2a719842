// The sprite sheet's frames, its tinting and the key-frame run over the sprite layer's contents
// rectangle.
#include "components/SpritedAnimationView/PVXSpritedAnimationView.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::UiImage;

PVXSpritedAnimationView::PVXSpritedAnimationView(std::optional<UiImage> spriteSheetImage)
    : spriteLayer_(std::make_shared<platform::ui::Layer>()) {
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(false);
  spriteLayer_->setBounds(layer()->bounds());
  layer()->addSublayer(spriteLayer_);
  setSpriteSheetImage(std::move(spriteSheetImage));
}

PVXSpritedAnimationView::PVXSpritedAnimationView(Rect frame) : PVXSpritedAnimationView(std::nullopt) {
  setFrame(frame);
}

void PVXSpritedAnimationView::setSpriteSheetImage(std::optional<UiImage> image) {
  if (!image) {
    spriteSheetImage_.reset();
    return;
  }
  const auto size = image->size();
  // Whole squares only; a sheet wider than tall (or empty) has none and would divide by zero.
  const double frames = size.width > 0 && size.height >= size.width ? std::floor(size.height / size.width) : 0;
  numberOfFrames_ = static_cast<std::int64_t>(frames);
  singleFrameWidthInPercent_ = numberOfFrames_ > 0 ? static_cast<double>(1.0f / static_cast<float>(frames)) : 1.0;
  spriteSheetImage_ = colorizedSpriteSheet(image);
  updateSpriteAnimationLayer();
  platform::ui::LayerAnimations::of(*spriteLayer_).removeAllAnimations();
}

void PVXSpritedAnimationView::setTintColor(std::optional<Color> color) {
  if (color == spriteTintColor_) return;
  spriteTintColor_ = std::move(color);
  spriteSheetImage_ = colorizedSpriteSheet(spriteSheetImage_);
  updateSpriteAnimationLayer();
}

std::optional<UiImage> PVXSpritedAnimationView::colorizedSpriteSheet(const std::optional<UiImage>& image) const {
  if (!image || !spriteTintColor_) return image;
  // The sheet's alpha in the tint's colour; a sheet that cannot be drawn stays as it was.
  auto tinted = image->filledWith(*spriteTintColor_);
  if (!tinted) return image;
  return *tinted;
}

void PVXSpritedAnimationView::updateSpriteAnimationLayer() {
  if (!spriteSheetImage_) return;
  const double f = singleFrameWidthInPercent_;
  if (numberOfFrames_ <= 0) {
    // A refused sheet shows nothing.
    spriteLayer_->setContents(nullptr);
    return;
  }
  const double w = spriteSheetImage_->size().width;
  spriteLayer_->setContents(spriteSheetImage_->bitmap());
  spriteLayer_->setBounds({0, 0, w, w});
  spriteLayer_->setContentsRect({0, 0, 1, f});
}

void PVXSpritedAnimationView::layoutSubviews() {
  const Rect b = bounds();
  spriteLayer_->setPosition({b.width() / 2, b.height() / 2});
  spriteLayer_->setBounds(b);
}

bool PVXSpritedAnimationView::isAnimating() const {
  auto* animations = platform::ui::LayerAnimations::existing(*spriteLayer_);
  return animations && animations->animationForKey(kSpriteAnimationKey) != nullptr;
}

void PVXSpritedAnimationView::startAnimatingWithCompletion(Completion completion) {
  if (numberOfFrames_ <= 0) {
    if (completion) completion();
    return;
  }
  using platform::ui::Transaction;
  Transaction::begin();
  Transaction::setCompletionBlock(std::move(completion));
  const double f = singleFrameWidthInPercent_;
  std::vector<platform::ui::AnimatableValue> values;
  std::vector<double> keyTimes;
  for (std::int64_t i = 0; i < numberOfFrames_; ++i) {
    values.emplace_back(Rect{0, static_cast<double>(i) * f, 1, f});
    keyTimes.push_back(static_cast<double>(i) * f);
  }
  platform::ui::KeyframeAnimation animation("contentsRect");
  animation.setValues(std::move(values));
  animation.setKeyTimes(std::move(keyTimes));
  animation.setDuration(static_cast<double>(numberOfFrames_) / static_cast<double>(frameRate_));
  animation.setCalculationMode(platform::ui::CalculationMode::Discrete);
  animation.setRepeatCount(animationRepeatCount_ == 0 ? std::numeric_limits<double>::infinity()
                                                       : static_cast<double>(animationRepeatCount_));
  if (animationRepeatCount_ == 1) {
    // A single run keeps its last frame on screen.
    animation.setFillMode(platform::ui::FillMode::Forwards);
    animation.setRemovedOnCompletion(false);
  }
  platform::ui::LayerAnimations::of(*spriteLayer_).addAnimation(animation, kSpriteAnimationKey);
  Transaction::commit();
}

void PVXSpritedAnimationView::stop() {
  platform::ui::LayerAnimations::of(*spriteLayer_).removeAnimationForKey(kSpriteAnimationKey);
}

void PVXSpritedAnimationView::seekToBeginning() {
  spriteLayer_->setContentsRect({0, 0, 1, singleFrameWidthInPercent_});
}

void PVXSpritedAnimationView::seekToEnd() {
  const double f = singleFrameWidthInPercent_;
  spriteLayer_->setContentsRect({0, 1 - f, 1, f});
}
